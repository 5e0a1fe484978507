#include "run/run_driver.h"

#include <algorithm>
#include <optional>
#include <string>

#include "bbs/board_files.h"
#include "bbs/message_files.h"
#include "exit/error_texts.h"
#include "exit/exit_handler.h"
#include "journal/deletion_journal.h"
#include "journal/hits_list.h"
#include "journal/keep_list.h"
#include "journal/run_id.h"
#include "match/matcher.h"
#include "match/report.h"
#include "platform/console/console.h"
#include "platform/core/run_end.h"
#include "platform/files/files.h"
#include "platform/host/run_process.h"
#include "run/command_options.h"
#include "run/configuration.h"
#include "run/delete_list.h"
#include "run/keep.h"
#include "run/run_totals.h"
#include "run/screen_layout.h"
#include "run/undelete.h"
#include "run/way_back.h"

namespace postsift {

namespace {

// KEEP.LOG, read before anything is searched. A line not understood may be one that keeps a
// message: a run that may delete refuses it as a doubtful line of the configuration; a dry run
// says so and goes on.
void takeKeepList() {
  KeepListProblem problem;
  loadKeepList(problem);
  runTotals.keepList = keepListInUse();
  if (problem.count == 0) return;
  const std::string where = problem.place();
  const std::string why = problem.words();
  if (commandOptions.dryRun) {
    platform::reportDiagnostic(DiagnosticLine("postsift: " + where + ": ")
                                   .program(why)
                                   .program("; the dry run goes on without it, a run that may "
                                            "delete stops here"));
    return;
  }
  showConfigurationRefusal(where + ": ", why);
  platform::reportDiagnostic(DiagnosticLine("postsift: " + where + ": ")
                                 .program(why)
                                 .program("; nothing was searched, so that nothing kept is "
                                          "deleted. Mend or remove the line."));
  platform::raiseRunTimeError(platform::dosError::kBadNumericFormat);
}

}  // namespace

void resetRunState() {
  scanSettings = {};
  matchState = {};
  resetBoardState();
  platform::savedOpenMode = 0;
  commandOptions = {};
  resetRunTotals();
  resetHitsList();
  resetKeepList();
  resetWayBack();
}

void completeRun() {
  closeAllFiles();
  closeDeletionJournal();
  finishHitsList();
  showCompletion();
  platform::fileOpenMode = platform::savedOpenMode;
  if (searchIncomplete()) {
    platform::consoleNoteEnd("completed" + incompleteNote());
    platform::haltProcess(kExitIncomplete);
  }
  platform::haltProcess(0);
}

void runProgram() {
  resetRunState();
  // A host normally settles these before the run; in-process they end the run here, before
  // the screen or any file is touched.
  platform::ProcessEnvironment& environment = platform::currentEnvironment();
  // Taken first: the moment the run started, whatever it does.
  takeRunId();
  commandOptions = parseCommandOptions(environment.arguments);
  if (const std::optional<platform::EarlyEnd> end = earlyEndOf(commandOptions)) {
    environment.standardOutput += end->standardOutput;
    for (const DiagnosticLine& line : end->standardError) platform::reportDiagnostic(line);
    platform::haltProcess(end->exitCode);
  }
  if (commandOptions.action == CommandOptions::Action::kUndelete) runUndelete();
  if (commandOptions.action == CommandOptions::Action::kDelete) runDeleteList();
  if (commandOptions.action == CommandOptions::Action::kKeep) runKeep();
  platform::savedOpenMode = platform::fileOpenMode;
  platform::fileOpenMode = platform::kShareDenyNoneReadWrite;
  // A batch transcript (output that is no terminal) names its run, so that nightly logs
  // appended to one file are told apart; a screen someone watches is left as it is.
  if (!environment.screenWaits) {
    const std::string& config = commandOptions.configPath;
    platform::consoleNoteRun(
        runLine(commandOptions.dryRun, config.empty() ? std::string(defaultConfigName) : config));
  }
  // A list of hits is made before anything is read, and never over a file that is there: that
  // one is left as it is, and the run is refused as a command line is.
  platform::FileStatus hits;
  if (!commandOptions.hitsPath.empty()) {
    hits = createHitsList(commandOptions.hitsPath);
    if (hits == platform::dosError::kFileExists) {
      platform::reportDiagnostic(
          DiagnosticLine("postsift: ")
              .host(commandOptions.hitsPath)
              .program(" is there already, and a list of hits is only ever made new; nothing "
                       "was searched. Name a file that is not there."));
      platform::haltProcess(2);
    }
  }
  installExitHandler();
  platform::ioCheck(hits);
  if (listingHits()) {
    installHitsListEnd();
    // The list is what such a run is for: the screen keeps up with it, never holds it back.
    platform::stopScreenWaits();
  }
  showBanner();
  for (int i = 0; i < kMaxListEntries; ++i) {
    scanSettings.userNames[i].clear();
    scanSettings.searchWords[i].clear();
    scanSettings.skipBaseNames[i].clear();
  }
  loadConfiguration();
  loadSystemRecord();
  if (commandOptions.privateMail) {
    loadPrivateMailBase();
  } else {
    notePrivateMailUnsearched();
  }
  // Before anything is written or searched: a skip entry that protects nothing is refused.
  checkSkipList();
  takeKeepList();
  // Every deletion is written down first: a run that may delete and cannot write it down
  // searches nothing.
  if (!commandOptions.dryRun) openDeletionJournal();
  scanMessageBases();
  completeRun();
}

}  // namespace postsift
