#include "run/run_driver.h"

#include "bbs/board_files.h"
#include "bbs/message_files.h"
#include "exit/exit_handler.h"
#include "match/matcher.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "run/configuration.h"
#include "run/screen_layout.h"

namespace postsift {

std::uint8_t savedOpenMode = 0;

namespace {
// Read and write, others may read and write: the board may keep running.
constexpr std::uint8_t kShareDenyNoneReadWrite = 66;
}  // namespace

void resetRunState() {
  scanSettings = {};
  matchState = {};
  resetBoardState();
  savedOpenMode = 0;
}

void completeRun() {
  closeAllFiles();
  selectColor(plainColor);
  clearWorkArea();
  moveCursor(1, kCompletionRow);
  platform::consoleWrite("Search for UNWANTED Messages is Complete...");
  platform::consoleNoteShown(kCompletionRow, kCompletionRow);
  platform::consoleNewLine();
  platform::consoleNewLine();
  platform::fileOpenMode = savedOpenMode;
  platform::haltProcess(0);
}

void runProgram() {
  resetRunState();
  savedOpenMode = platform::fileOpenMode;
  platform::fileOpenMode = kShareDenyNoneReadWrite;
  installExitHandler();
  showBanner();
  for (int i = 0; i < kMaxListEntries; ++i) {
    scanSettings.userNames[i].clear();
    scanSettings.searchWords[i].clear();
    scanSettings.skipBaseNames[i].clear();
  }
  loadConfiguration();
  loadSystemRecord();
  scanMessageBases();
  completeRun();
}

}  // namespace postsift
