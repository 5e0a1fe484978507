/*
 * Exercises the text screen's cursor and cells on an 80 by 25 grid whose columns and rows count
 * from 1, each test on a fresh Screen.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace postsift::platform {
namespace {

TEST(Screen, WrapsAfterColumn80AndScrollsPastRow25) {
  Screen screen;
  // From column 79, "a" and "b" fill the row's last two cells, so "c" lands in column 1 of row 2.
  screen.moveCursor(79, 1);
  screen.write("abc");
  EXPECT_EQ(screen.rowText(1).substr(78), "ab");
  EXPECT_EQ(screen.trimmedRow(2), "c");
  EXPECT_EQ(screen.column(), 2);

  screen.moveCursor(1, 25);
  screen.write("last");
  screen.newLine();
  EXPECT_EQ(screen.row(), 25);
  EXPECT_EQ(screen.trimmedRow(24), "last");
  EXPECT_EQ(screen.trimmedRow(25), "");
  EXPECT_EQ(screen.trimmedRow(1), "c");  // row 1 scrolled away
}

TEST(Screen, MovesOutsideTheScreenAreIgnored) {
  Screen screen;
  screen.moveCursor(10, 5);
  // Each pair oversteps one bound by one, and the cursor must stay put.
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
  // Filling cell 80,25 scrolls at once, so the "z" is already in row 24.
  EXPECT_EQ(screen.trimmedRow(24), std::string(79, ' ') + "z");
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.row(), 25);
}

}  // namespace
}  // namespace postsift::platform
