/*
 * Draws two frames through Screen and compares the runs from changedRuns with lists worked out by
 * hand. The first test takes the whole screen and plain equality; the second narrows the area and
 * passes a comparison of its own.
 */
#include "platform/console/screen_diff.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace postsift::platform {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in CellRun's own
// namespace; inside the unnamed one below it would not be found.
void PrintTo(const CellRun& run, std::ostream* out) {
  *out << "row " << run.row << " columns " << run.first << "-" << run.last;
}

namespace {

// A frame of blanks in grey on black with `text` written from (column, row).
struct Write {
  int column;
  int row;
  std::string text;
  std::uint8_t attribute = 7;
};
// Writes are applied in order, so a later one may cover an earlier one. None may fill column 80 of
// row 25, because that scrolls everything up a row.
Frame frameWith(const std::vector<Write>& writes) {
  Screen screen;
  for (const Write& write : writes) {
    screen.moveCursor(write.column, write.row);
    screen.setAttribute(write.attribute);
    screen.write(write.text);
  }
  return screen.cells();
}

// The mask 0x70 keeps the background alone: blanks in 0x07 and 0x0E are alike (both 0x00), those
// in 0x07 and 0x17 are not (0x00 and 0x10).
bool sameBackgroundForBlanks(const Cell& shown, const Cell& wanted) {
  if (shown.character == ' ' && wanted.character == ' ')
    return (shown.attribute & 0x70) == (wanted.attribute & 0x70);
  return shown == wanted;
}

TEST(ScreenDiff, GivesTheRunsOfCellsThatChangedRowByRowFromTheLeft) {
  const Frame before = frameWith({{1, 1, "Base #1 General"}, {70, 25, "end"}});
  struct Case {
    const char* what;
    std::vector<Write> after;
    std::vector<CellRun> runs;
  } cases[] = {
      {"nothing changed", {{1, 1, "Base #1 General"}, {70, 25, "end"}}, {}},
      {"one cell", {{1, 1, "Base #2 General"}, {70, 25, "end"}}, {{1, 7, 7}}},
      {"cells side by side are one run",
       {{1, 1, "Base #1 Local  "}, {70, 25, "end"}},
       {{1, 9, 15}}},
      {"a cell alike between two changes parts them",
       {{1, 1, "Base #1 General"}, {70, 25, "end"}, {1, 3, "ab"}, {4, 3, "d"}},
       {{3, 1, 2}, {3, 4, 4}}},
      {"the colour alone is a change",
       {{1, 1, "Base #1 General"}, {70, 25, "end", 14}},
       {{25, 70, 72}}},
      {"the first and the last column",
       {{1, 1, "X"}, {2, 1, "ase #1 General"}, {70, 25, "end"}, {80, 24, "Z"}},
       {{1, 1, 1}, {24, 80, 80}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(changedRuns(before, frameWith(c.after), kScreenColumns, kScreenRows), c.runs)
        << c.what;
  }
}

TEST(ScreenDiff, LooksOnlyWithinTheCellsShownAndAsTheDisplayCompares) {
  const Frame before = frameWith({});
  const Frame after = frameWith({{60, 2, "right"}, {1, 24, "low"}, {1, 10, "  ", 0x1F}});
  // "right" covers columns 60 to 64 and is cut at 62; "low" on row 24 lies below the 23 rows
  // compared.
  EXPECT_EQ(changedRuns(before, after, 62, 23), (std::vector<CellRun>{{2, 60, 62}, {10, 1, 2}}));
  // A blank shows only its background: one in another foreground looks the same.
  const Frame yellowBlanks = frameWith({{1, 10, "  ", 0x0E}, {1, 11, " ", 0x17}});
  EXPECT_EQ(changedRuns(before, yellowBlanks, kScreenColumns, kScreenRows, sameBackgroundForBlanks),
            (std::vector<CellRun>{{11, 1, 1}}));
  // With no comparison passed, whole cells must be equal, so the 0x0E blanks of row 10 count as
  // changed too.
  EXPECT_EQ(changedRuns(before, yellowBlanks, kScreenColumns, kScreenRows),
            (std::vector<CellRun>{{10, 1, 2}, {11, 1, 1}}));
}

}  // namespace
}  // namespace postsift::platform
