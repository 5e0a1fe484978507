/*
 * Prints one summary line for each run found in a deletion journal, then a line of totals, and
 * ends the process. The journal is read whole into an index and closed before the first line is
 * written. Each view of the index becomes text on its own, and text taken from the journal is
 * escaped on the way out.
 */
#include "run/run_list.h"

#include <string>

#include "journal/deletion_log.h"
#include "journal/journal_lines.h"
#include "journal/journal_reader.h"
#include "journal/run_index.h"
#include "platform/console/console.h"
#include "platform/core/run_end.h"
#include "platform/files/files.h"
#include "run/command_options.h"
#include "text/diagnostic_line.h"

namespace postsift {

namespace {

std::string counted(long count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string timesText(const RunView& run) {
  return run.first == run.last ? escapeField(run.first)
                               : "from " + escapeField(run.first) + " to " + escapeField(run.last);
}

// A deletion of 3 lines in bases 1 and 4, 2 of them set back since by one run, reads "ID: 3 lines
// in bases #1 A, #4 B, deleted from T1 to T2; 2 set back T3 by run R".
std::string summaryLine(const RunView& run) {
  std::string mark;
  if (run.kind == RunKind::kHits) mark = kDryRunMark;
  if (run.kind == RunKind::kUndelete) mark = kUndeleteMark;
  std::string text =
      escapeField(run.id + mark) + ": " + counted(run.lines, "line", "lines") + " in ";
  bool firstBase = true;
  for (const auto& [number, name] : run.bases) {
    text += (firstBase ? (run.bases.size() == 1 ? "base #" : "bases #") : ", #") +
            std::to_string(number) + " " + escapeField(name);
    firstBase = false;
  }
  switch (run.kind) {
    case RunKind::kHits:
      // A dry run's list of hits deleted nothing: its times are those its messages were judged.
      return text + ", listed " + timesText(run) + "\n";
    case RunKind::kUndelete:
      text += ", set back " + timesText(run);
      if (run.runsSetBack == 1) text += ", of run " + escapeField(run.setBackOf);
      if (run.runsSetBack > 1) text += ", of " + std::to_string(run.runsSetBack) + " runs";
      return text + "\n";
    // Only a deletion leaves the switch; the other kinds have returned, so the set-back tail below
    // is never added to them.
    case RunKind::kDeletion:
      break;
  }
  text += ", deleted " + timesText(run);
  if (run.setBack > 0) {
    text += "; " + std::to_string(run.setBack) + " set back ";
    if (run.setBackRuns > 1) text += "by " + std::to_string(run.setBackRuns) + " runs, the last ";
    text += escapeField(run.lastSetBackAt) + " by run " + escapeField(run.lastSetBackBy);
  }
  return text + "\n";
}

}  // namespace

void listJournalRuns() {
  JournalReader journal;
  const std::string path =
      openGivenJournal(journal, commandOptions.journalPath, "nothing was listed");
  const std::string shownPath = safeText(TextOrigin::kHost, path);
  RunIndex index;
  index.read(journal);
  journal.close();

  // Written as it is made: the runs alone are kept, never their lines.
  std::string out;
  long runs = 0, undeletes = 0, lines = 0, setBack = 0;
  for (std::size_t i = 0; i < index.size(); ++i) {
    const RunView run = index.view(i);
    out += summaryLine(run);
    if (run.kind == RunKind::kUndelete) {
      ++undeletes;
      // Lines of an undelete are summed apart, so they don't swell the count of listed lines; a
      // dry run's list counts as a run.
      setBack += run.lines;
    } else {
      ++runs;
      lines += run.lines;
    }
    // Tested after each summary, so the buffer passes 64 KB by less than one line before it is
    // emptied.
    if (out.size() >= 64 * 1024) {
      platform::writeOutputLines(out);
      out.clear();
    }
  }
  if (runs == 0 && undeletes == 0) {
    out += shownPath + " lists no deletion";
  } else {
    out += shownPath + ": " + counted(runs, "run", "runs") + ", " + counted(lines, "line", "lines");
    if (undeletes > 0)
      out += ", " + counted(undeletes, "undelete", "undeletes") + " of " +
             counted(setBack, "line", "lines");
  }
  // Also reached when no run was found, so a file with nothing but unreadable lines still says
  // where the first one is.
  if (index.notUnderstood() > 0)
    out += "; " + counted(index.notUnderstood(), "line", "lines") +
           " not understood, the first at line " + std::to_string(index.firstNotUnderstood());
  // Writes the summaries still buffered along with the totals; the exit code is 0 even when some
  // lines were not understood.
  platform::writeOutputLines(out + ".\n");
  platform::haltProcess(0);
}

}  // namespace postsift
