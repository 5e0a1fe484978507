#include "run/undelete.h"

#include <optional>
#include <string>

#include "journal/journal_reader.h"
#include "journal/line_engine.h"
#include "journal/run_choice.h"
#include "run/command_options.h"
#include "run/line_commands.h"
#include "run/run_list.h"
#include "run/way_back.h"

namespace postsift {

namespace {

// The run set back, when one was chosen.
std::optional<ChosenRun> chosen;

// The users and words that deleted them would delete them again: the command that keeps what
// is back, the same lines of the same journal, over the same board.
std::string keepThem(const LineTotals& totals) {
  if (totals.dryRun || totals.changed + totals.asAsked == 0) return "";
  std::string line = "To keep them from the next run: postsift --keep";
  if (!commandOptions.journalPath.empty()) line += " " + typedPath(commandOptions.journalPath);
  if (chosen) line += runOption(chosen->id);
  line += configOption();
  return line + "\n";
}

// Nothing was deleted by a line of a dry run's list, and what it names may have been deleted
// since by the board or by hand: it is left alone. Each bit cleared is written down in
// DELETED.LOG, so that the journal tells what was undone as well as what was done.
const LineCommand kUndelete{
    .words = {"Undelete", "restored", "already not deleted", "not restored", "deleted",
              "a line of a dry run's list of hits, not of DELETED.LOG, left alone",
              "lists no deletion; nothing to restore.", "nothing was restored"},
    .recordsChanges = true,
    .afterTotals = &keepThem,
};

}  // namespace

void runUndelete() {
  if (commandOptions.listRuns) listJournalRuns();
  setUpLineCommand(kUndelete);
  // DELETED.LOG is read three times, as far as it reached when the run began: the lines this
  // run adds are never read. A journal of one's own may come from a pipe, which is held.
  JournalReader journal;
  const std::string shownPath = startLines(journal, commandOptions.journalPath);
  // Every line of a journal of one's own, or the lines of one run: the latest of DELETED.LOG
  // that deleted, or the one --run names.
  chosen.reset();
  if (commandOptions.runGiven) {
    chosen = namedRun(journal, commandOptions.runWanted, shownPath);
  } else if (commandOptions.journalPath.empty()) {
    chosen = latestRun(journal);
  }
  if (chosen) findStretch(journal, *chosen);
  runLines(journal, shownPath, linesOf(chosen), setBackNote(chosen));
  endLines(journal, shownPath);
}

}  // namespace postsift
