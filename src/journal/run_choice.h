// The run whose lines `--undelete` sets back: the latest of DELETED.LOG, or the one --run
// names, and the stretch of the journal that holds its lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "journal/journal_reader.h"
#include "journal/line_engine.h"

namespace postsift {

struct ChosenRun {
  std::string id;
  long lastLine = 0;  // the number of its last line understood
};

// The run of the journal's last line understood (a line of a dry run's list is none).
ChosenRun latestRun(JournalReader& journal);

// The run that `wanted` names: the one whose id it is, or else the one run whose id it begins,
// or whose time it gives without the milliseconds with its process id. One that names no run,
// or several, is refused on the command line's behalf with the runs it names (exit code 2),
// saying `nothingDone`.
ChosenRun namedRun(JournalReader& journal, const std::string& wanted, const std::string& shownPath,
                   std::string_view nothingDone = "nothing was restored");

// The lines of `chosen`, from its first line on: a line not understood in its stretch may be
// one of its own, so it is taken. Every line without a chosen run.
LineChooser linesOf(const std::optional<ChosenRun>& chosen);

}  // namespace postsift
