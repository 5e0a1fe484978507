#include "run/delete_list.h"

#include <string>

#include "journal/deletion_log.h"
#include "journal/journal_reader.h"
#include "journal/line_engine.h"
#include "journal/run_id.h"
#include "run/command_options.h"
#include "run/line_commands.h"
#include "run/way_back.h"

namespace postsift {

namespace {

// How the deletions of this run are set back, when it made any.
std::string undoLine(const LineTotals& totals) {
  if (totals.dryRun || totals.changed == 0) return "";
  return wayBackLine() + "\n";
}

// A line of DELETED.LOG, say, is left alone: what it names was deleted once, and may be wanted
// back. Every line of a list ends with its line end: one without may have been cut short.
// Lines are taken 256 at once: few enough that a break is heard within a second, many enough
// that the forced writes of DELETED.LOG cost little a line.
const LineCommand kDeleteList{
    .words = {"Delete", "deleted", "already deleted", "not deleted", "listed",
              "not a line of a hits list, left alone", "lists no hits; nothing to delete.",
              "nothing was deleted"},
    .setsDeleted = true,
    .journals = true,
    .takesHits = true,
    .endedLinesOnly = true,
    .groupLines = 256,
    .afterTotals = &undoLine,
};

}  // namespace

void runDeleteList() {
  setUpLineCommand(kDeleteList);
  JournalReader list;
  const std::string shownPath = startLines(list, commandOptions.deleteListPath);
  runLines(list, shownPath);
  endLines(list, shownPath);
}

}  // namespace postsift
