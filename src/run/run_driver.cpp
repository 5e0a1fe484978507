#include "run/run_driver.h"

#include <algorithm>
#include <optional>
#include <string>

#include "bbs/board_files.h"
#include "bbs/message_files.h"
#include "exit/error_texts.h"
#include "exit/exit_handler.h"
#include "match/deletion_journal.h"
#include "match/matcher.h"
#include "match/report.h"
#include "platform/console/console.h"
#include "platform/core/run_end.h"
#include "platform/files/files.h"
#include "platform/host/run_process.h"
#include "run/command_options.h"
#include "run/configuration.h"
#include "run/run_id.h"
#include "run/run_totals.h"
#include "run/screen_layout.h"
#include "run/undelete.h"

namespace postsift {

namespace {
// Read and write, others may read and write: the board may keep running.
constexpr std::uint8_t kShareDenyNoneReadWrite = 66;
}  // namespace

void resetRunState() {
  scanSettings = {};
  matchState = {};
  resetBoardState();
  platform::savedOpenMode = 0;
  commandOptions = {};
  resetRunTotals();
}

void completeRun() {
  closeAllFiles();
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
  platform::savedOpenMode = platform::fileOpenMode;
  platform::fileOpenMode = kShareDenyNoneReadWrite;
  installExitHandler();
  // A batch transcript (output that is no terminal) names its run, so that nightly logs
  // appended to one file are told apart; a screen someone watches is left as it is.
  if (!environment.screenWaits) {
    const std::string& config = commandOptions.configPath;
    platform::consoleNoteRun(
        runLine(commandOptions.dryRun, config.empty() ? std::string(defaultConfigName) : config));
  }
  showBanner();
  for (int i = 0; i < kMaxListEntries; ++i) {
    scanSettings.userNames[i].clear();
    scanSettings.searchWords[i].clear();
    scanSettings.skipBaseNames[i].clear();
  }
  loadConfiguration();
  loadSystemRecord();
  if (commandOptions.privateMail) loadPrivateMailBase();
  // Before anything is written or searched: a skip entry that protects nothing is refused.
  checkSkipList();
  // Every deletion is written down first: a run that may delete and cannot write it down
  // searches nothing.
  if (!commandOptions.dryRun) openDeletionJournal();
  scanMessageBases();
  completeRun();
}

}  // namespace postsift
