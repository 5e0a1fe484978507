#include "platform/console/screen_diff.h"

#include <cstring>
#include <type_traits>

namespace postsift::platform {

namespace {

// Cells are plain bytes, so rows compare as memory.
static_assert(sizeof(Cell) == 2 && std::is_trivially_copyable_v<Cell>);

bool equal(const Cell& a, const Cell& b) {
  return a == b;
}

}  // namespace

std::vector<CellRun> changedRuns(const Frame& shown, const Frame& next, int columns, int rows,
                                 CellsAlike alike) {
  if (alike == nullptr) alike = equal;
  std::vector<CellRun> runs;
  for (int row = 1; row <= rows; ++row) {
    const Cell* before = &shown[static_cast<std::size_t>((row - 1) * kScreenColumns)];
    const Cell* after = &next[static_cast<std::size_t>((row - 1) * kScreenColumns)];
    // A frame is drawn before every pause: most rows have not changed since the last one.
    if (std::memcmp(before, after, sizeof(Cell) * static_cast<std::size_t>(columns)) == 0) continue;
    for (int column = 0; column < columns; ++column) {
      if (alike(before[column], after[column])) continue;
      int last = column;
      while (last + 1 < columns && !alike(before[last + 1], after[last + 1])) ++last;
      runs.push_back(CellRun{row, column + 1, last + 1});
      column = last;
    }
  }
  return runs;
}

}  // namespace postsift::platform
