/*
 * Pins down how Screen wraps, scrolls, clears and moves its cursor, and which row freshLineRow
 * picks for output that follows the screen. Positions are 1-based, column before row.
 */
#include "platform/console/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace postsift::platform {
namespace {

TEST(Screen, WrapsAfterColumn80AndScrollsPastRow25) {
  Screen screen;
  screen.moveCursor(79, 1);
  // From column 79, "a" and "b" fill columns 79 and 80, and "c" wraps to column 1 of row 2, which
  // leaves the cursor at column 2.
  screen.write("abc");
  EXPECT_EQ(screen.rowText(1).substr(78), "ab");
  EXPECT_EQ(screen.trimmedRow(2), "c");
  EXPECT_EQ(screen.column(), 2);

  screen.moveCursor(1, 25);
  screen.write("last");
  // On row 25 a new line moves the contents up and not the cursor: "last" goes to row 24 and the
  // "c" of row 2 to row 1.
  screen.newLine();
  EXPECT_EQ(screen.row(), 25);
  EXPECT_EQ(screen.trimmedRow(24), "last");
  EXPECT_EQ(screen.trimmedRow(25), "");
  EXPECT_EQ(screen.trimmedRow(1), "c");  // row 1 scrolled away
}

TEST(Screen, MovesOutsideTheScreenAreIgnored) {
  Screen screen;
  screen.moveCursor(10, 5);
  // Each pair has one coordinate just out of range. The move is dropped whole, not clamped: {81,
  // 5} leaves the cursor at column 10, not 80.
  for (auto [column, row] : {std::pair{0, 5}, {81, 5}, {10, 0}, {10, 26}}) {
    screen.moveCursor(column, row);
    EXPECT_EQ(screen.column(), 10);
    EXPECT_EQ(screen.row(), 5);
  }
}

TEST(Screen, ClearUsesTheCurrentAttribute) {
  Screen screen;
  screen.write("x");
  screen.setAttribute(0x1E);
  screen.clear();
  EXPECT_EQ(screen.cell(80, 25), (Cell{' ', 0x1E}));
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.row(), 1);
}

TEST(Screen, WritingTheLastCellScrolls) {
  Screen screen;
  screen.moveCursor(80, 25);
  screen.write("z");
  // The wrap comes at once, not with the next character, so "z" has already scrolled up to row 24
  // while the cursor waits at the start of an empty row 25.
  EXPECT_EQ(screen.trimmedRow(24), std::string(79, ' ') + "z");
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.row(), 25);
}

TEST(FreshLineRow, BelowEverythingShownAndBelowTheCursorsLine) {
  struct Case {
    const char* what;
    int textRow;  // a word written at column 1 of this row (0: none)
    std::uint8_t attribute;
    int cursorColumn, cursorRow;
    int rows, columns;  // what the display shows of the screen
    // One more than `rows` means that no shown row is free: TerminalRenderer::finish then sends CR
    // LF to scroll the terminal.
    int fresh;
  } cases[] = {
      {"nothing written, cursor home", 0, 7, 1, 1, 25, 80, 1},
      {"cursor after the text on its line", 5, 7, 6, 5, 25, 80, 6},
      {"cursor at the start of a line below the text", 5, 7, 1, 6, 25, 80, 6},
      {"cursor above the text", 12, 7, 30, 3, 25, 80, 13},
      {"blanks on a background count as shown", 20, 0x17, 1, 2, 25, 80, 21},
      {"the last row written: a line more", 25, 7, 1, 25, 25, 80, 26},
      {"the cursor at the end of the last row", 1, 7, 80, 25, 25, 80, 26},
      {"a smaller display: its last row", 9, 7, 4, 9, 10, 40, 10},
      {"a smaller display: the text below it is not shown", 15, 7, 1, 3, 10, 80, 3},
  };
  for (const Case& c : cases) {
    Screen screen;
    if (c.textRow != 0) {
      screen.moveCursor(1, c.textRow);
      screen.setAttribute(c.attribute);
      // An attribute other than 7 writes blanks, so that only their background can make the row
      // count as shown.
      screen.write(c.attribute == 7 ? "text" : "    ");
    }
    const int fresh =
        freshLineRow([&screen](int column, int row) { return screen.cell(column, row); }, c.columns,
                     c.rows, c.cursorColumn, c.cursorRow);
    EXPECT_EQ(fresh, c.fresh) << c.what;
  }
}

}  // namespace
}  // namespace postsift::platform
