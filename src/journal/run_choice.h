// The run whose lines `--undelete` sets back: the latest of DELETED.LOG that deleted, or the
// one --run names, and the stretch of the journal that holds its lines. Each is found in a
// fixed number of passes over the journal, in memory that does not grow with its lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "journal/journal_reader.h"
#include "journal/line_engine.h"

namespace postsift {

struct ChosenRun {
  std::string id;
  long firstLine = 0;  // the number of its first line understood
  long fromLine = 0;   // the first line taken: a line not understood right before it may be its own
  long lastLine = 0;   // the number of its last line understood
  // The lines of it that undeletes set back, by the line's record: the undelete and when.
  struct SetBack {
    std::uint64_t record = 0;
    std::uint32_t by = 0;
  };
  std::vector<SetBack> setBack;
  std::vector<std::pair<std::string, std::string>> setBackBy;  // run id and time
};

// The run of the journal's last line understood that deleted: a line of a dry run's list, or of
// an undelete, is none.
ChosenRun latestRun(JournalReader& journal);

// The run that `wanted` names: the one whose id it is, or else the one run whose id it begins,
// or whose time it gives without the milliseconds with its process id. One that names no run,
// or several, is refused on the command line's behalf with the runs it names (exit code 2).
// Only runs that deleted are named. The refusal says `nothingDone`.
ChosenRun namedRun(JournalReader& journal, const std::string& wanted, const std::string& shownPath,
                   std::string_view nothingDone = "nothing was restored");

// Reads the journal through once more, from its start, for where `chosen` stands (its first and
// last line, and the lines not understood right before it) and which of its lines undeletes set
// back; the journal is left at its start again, for the lines to be taken.
void findStretch(JournalReader& journal, ChosenRun& chosen);

// The lines of `chosen`: from its first line on, a line not understood in its stretch may be
// one of its own, so it is taken; so is one right before its first line, where nothing
// understood stands between, since that may be its first line torn or glued to another's.
// Every line without a chosen run.
LineChooser linesOf(const std::optional<ChosenRun>& chosen);

// What a line of `chosen` whose record is not deleted adds when an undelete set it back:
// ", set back by run X at T".
AsAskedNote setBackNote(const std::optional<ChosenRun>& chosen);

}  // namespace postsift
