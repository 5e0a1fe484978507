#include "run/run_list.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "journal/deletion_log.h"
#include "journal/journal_lines.h"
#include "journal/journal_reader.h"
#include "journal/run_id.h"
#include "platform/console/console.h"
#include "platform/core/run_end.h"
#include "platform/files/files.h"
#include "run/command_options.h"
#include "text/diagnostic_line.h"

namespace postsift {

namespace {

// What the journal holds of one run. Runs are few (one a night), whatever the journal's length.
struct RunSummary {
  std::string id;   // as the lines write it
  std::string key;  // its start, as it sorts
  long lines = 0;
  std::set<std::pair<std::uint32_t, std::string>> bases;  // number and name
  std::string first, last;                                // deletion times
};

std::string counted(long count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string summaryLine(const RunSummary& run) {
  std::string text = escapeField(run.id) + ": " + counted(run.lines, "line", "lines") + " in ";
  bool firstBase = true;
  for (const auto& [number, name] : run.bases) {
    text += (firstBase ? (run.bases.size() == 1 ? "base #" : "bases #") : ", #") +
            std::to_string(number) + " " + escapeField(name);
    firstBase = false;
  }
  // A dry run's list of hits deleted nothing: its times are those its messages were judged.
  text += std::string(run.id.ends_with(kDryRunMark) ? ", listed " : ", deleted ");
  text += run.first == run.last ? escapeField(run.first)
                                : "from " + escapeField(run.first) + " to " + escapeField(run.last);
  return text + "\n";
}

}  // namespace

void listJournalRuns() {
  JournalReader journal;
  const std::string path =
      openGivenJournal(journal, commandOptions.journalPath, "nothing was listed");
  const std::string shownPath = safeText(TextOrigin::kHost, path);

  std::vector<RunSummary> runs;
  std::map<std::string, std::size_t> indexOf;
  long lines = 0, notUnderstood = 0, firstNotUnderstood = 0;
  JournalLine line;
  while (nextLine(journal, line)) {
    const Reading r = understood(line);
    if (r.blank) continue;
    if (!r.entry) {
      if (notUnderstood++ == 0) firstNotUnderstood = line.number;
      continue;
    }
    const DeletionEntry& e = *r.entry;
    auto [at, added] = indexOf.try_emplace(e.run, runs.size());
    if (added) {
      RunSummary run;
      run.id = e.run;
      run.key = runStartKey(escapeField(e.run));
      run.first = run.last = e.deletedAt;
      runs.push_back(std::move(run));
    }
    RunSummary& run = runs[at->second];
    ++lines;
    ++run.lines;
    run.bases.emplace(e.baseNumber, e.baseName);
    run.first = std::min(run.first, e.deletedAt);
    run.last = std::max(run.last, e.deletedAt);
  }
  journal.close();

  // Oldest first, by the start each id names; runs of one moment as the journal has them.
  std::stable_sort(runs.begin(), runs.end(),
                   [](const RunSummary& a, const RunSummary& b) { return a.key < b.key; });
  std::string out;
  for (const RunSummary& run : runs) out += summaryLine(run);
  if (runs.empty()) {
    out += shownPath + " lists no deletion";
  } else {
    out += shownPath + ": " + counted(static_cast<long>(runs.size()), "run", "runs") + ", " +
           counted(lines, "line", "lines");
  }
  if (notUnderstood > 0)
    out += "; " + counted(notUnderstood, "line", "lines") + " not understood, the first at line " +
           std::to_string(firstNotUnderstood);
  platform::writeOutputLines(out + ".\n");
  platform::haltProcess(0);
}

}  // namespace postsift
