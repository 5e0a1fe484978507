// What changed from one frame of the screen to the next, as runs of cells along a row: the one
// diff by which a terminal and a Windows console are brought up to date. Pure: each host keeps
// only the writing of the runs.
#pragma once

#include <vector>

#include "platform/console/screen.h"

namespace postsift::platform {

// Columns `first` to `last` (1-based, inclusive) of `row`.
struct CellRun {
  int row;
  int first;
  int last;
  friend bool operator==(const CellRun&, const CellRun&) = default;
};

// Whether a display that shows `shown` shows `wanted` too. It must hold for equal cells.
using CellsAlike = bool (*)(const Cell& shown, const Cell& wanted);

// The runs of cells within the first `columns` of the first `rows` rows where the display that
// shows `shown` does not show `next`, row by row from the left; cells are alike when equal,
// or as `alike` says. A row the same in both frames is passed over at once.
std::vector<CellRun> changedRuns(const Frame& shown, const Frame& next, int columns, int rows,
                                 CellsAlike alike = nullptr);

}  // namespace postsift::platform
