#include "journal/run_choice.h"

#include <algorithm>
#include <vector>

#include "journal/deletion_log.h"
#include "journal/journal_lines.h"
#include "journal/run_id.h"
#include "platform/core/run_end.h"
#include "platform/host/run_process.h"
#include "text/diagnostic_line.h"

namespace postsift {

namespace {

// Refused on the command line's behalf: nothing was done, and no totals follow.
[[noreturn]] void refuseRunId(const std::vector<DiagnosticLine>& lines) {
  cancelLines();
  for (const DiagnosticLine& line : lines) platform::reportDiagnostic(line);
  platform::haltProcess(2);
}

}  // namespace

ChosenRun latestRun(JournalReader& journal) {
  ChosenRun latest;
  JournalLine line;
  while (nextLine(journal, line)) {
    if (const Reading r = understood(line); r.entry && !r.entry->isHit()) {
      latest.id = r.entry->run;
      latest.lastLine = line.number;
    }
  }
  return latest;
}

ChosenRun namedRun(JournalReader& journal, const std::string& wanted, const std::string& shownPath,
                   std::string_view nothingDone) {
  struct Candidate {
    ChosenRun run;
    std::string key;  // its start, as it sorts
    long lines = 0;
  };
  std::vector<Candidate> candidates;
  bool exact = false;
  JournalLine line;
  while (nextLine(journal, line)) {
    const Reading r = understood(line);
    if (!r.entry || r.entry->isHit()) continue;
    // As --list shows it, whatever bytes the journal has.
    const std::string id = escapeField(r.entry->run);
    const RunNaming naming = howNamed(wanted, id);
    if (naming == RunNaming::kNot) continue;
    auto it = std::find_if(candidates.begin(), candidates.end(),
                           [&](const Candidate& c) { return c.run.id == r.entry->run; });
    if (it == candidates.end()) {
      Candidate named;
      named.run.id = r.entry->run;
      named.key = runStartKey(id);
      candidates.push_back(std::move(named));
      it = candidates.end() - 1;
      exact = exact || naming == RunNaming::kExactly;
    }
    it->run.lastLine = line.number;
    ++it->lines;
  }
  // The run whose id it is, whatever others it begins.
  if (exact) {
    for (const Candidate& c : candidates)
      if (escapeField(c.run.id) == wanted) return c.run;
  }
  if (candidates.size() == 1) return candidates.front().run;
  if (candidates.empty()) {
    refuseRunId({DiagnosticLine("postsift: no run of ")
                     .program(shownPath)
                     .program(" is named '")
                     .host(wanted)
                     .program("'; ")
                     .program(nothingDone)
                     .program(" (postsift --undelete --list shows its runs)")});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
  std::vector<DiagnosticLine> lines{
      DiagnosticLine("postsift: '")
          .host(wanted)
          .program("' names " + std::to_string(candidates.size()) + " runs of ")
          .program(shownPath)
          .program("; ")
          .program(nothingDone)
          .program(". Give one of them with --run:")};
  constexpr std::size_t kMostNamed = 20;
  for (std::size_t i = 0; i < candidates.size() && i < kMostNamed; ++i) {
    const Candidate& c = candidates[i];
    lines.push_back(
        DiagnosticLine("  ")
            .program(escapeField(c.run.id))
            .program(" (" + std::to_string(c.lines) + (c.lines == 1 ? " line)" : " lines)")));
  }
  if (candidates.size() > kMostNamed)
    lines.push_back(
        DiagnosticLine("  and " + std::to_string(candidates.size() - kMostNamed) + " more"));
  refuseRunId(lines);
}

LineChooser linesOf(const std::optional<ChosenRun>& chosen) {
  if (!chosen) return {};
  return [run = *chosen, inStretch = false](const JournalLine& line, const Reading& r) mutable {
    const bool ofChosen = r.entry && r.entry->run == run.id;
    if (!inStretch && !ofChosen) return LineChoice::kPass;
    // A run beside it (another one in this directory, started meanwhile) is not this one;
    // once the run's last line is passed, the next run's line ends the stretch.
    if (r.entry && !ofChosen)
      return line.number > run.lastLine ? LineChoice::kStop : LineChoice::kPass;
    inStretch = true;
    return LineChoice::kTake;
  };
}

}  // namespace postsift
