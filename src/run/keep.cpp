#include "run/keep.h"

#include <optional>
#include <string>

#include "journal/journal_reader.h"
#include "journal/keep_list.h"
#include "journal/line_engine.h"
#include "journal/run_choice.h"
#include "platform/host/run_process.h"
#include "run/command_options.h"
#include "run/line_commands.h"

namespace postsift {

namespace {

// A line of either kind names a message the sysop wants kept: one he left on a list, or one
// just set back. Nothing is changed on the board, so a line the file ends inside is taken when
// all its fields are there.
const LineCommand kKeep{
    .words = {"Keep", "kept from now on", "already kept", "not kept", "listed",
              "not a line of a list or of DELETED.LOG, left alone",
              "lists no message; nothing to keep.", "nothing was kept", "would be kept"},
    .keeps = true,
    .groupLines = 256,
};

}  // namespace

void runKeep() {
  setUpLineCommand(kKeep);
  // What is kept already: a line of KEEP.LOG not understood keeps nothing here either, and
  // this run only adds.
  KeepListProblem problem;
  loadKeepList(problem);
  if (problem.count != 0) {
    platform::reportDiagnostic(DiagnosticLine("postsift: " + problem.place() + ": ")
                                   .program(problem.words())
                                   .program("; a scan that may delete stops there until it is "
                                            "mended"));
  }
  JournalReader lines;
  const std::string shownPath = startLines(lines, commandOptions.keepListPath);
  std::optional<ChosenRun> chosen;
  if (commandOptions.runGiven) {
    chosen = namedRun(lines, commandOptions.runWanted, shownPath, kKeep.words.nothingDone);
    findStretch(lines, *chosen);
  }
  runLines(lines, shownPath, linesOf(chosen));
  endLines(lines, shownPath);
}

}  // namespace postsift
