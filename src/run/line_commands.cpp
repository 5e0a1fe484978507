#include "run/line_commands.h"

#include <string>

#include "bbs/board_files.h"
#include "journal/board_headers.h"
#include "platform/files/files.h"
#include "run/command_options.h"
#include "run/configuration.h"

namespace postsift {

void setUpLineCommand(const LineCommand& command) {
  beginLineCommand(command, commandOptions.dryRun);
  loadConfiguration();
  loadSystemRecord();
  // A run that searched private mail journalled its deletions there: the private base is the
  // board's own wherever MEMAIL.DAT is, asked for or not, and the skip list may name it.
  platform::FileIdentity there;
  if (commandOptions.privateMail ||
      platform::identifyPath({boardState.dataDirectory.str() + "memail.dat", TextOrigin::kCp437},
                             there)
          .ok())
    loadPrivateMailBase();
  checkSkipList();
  clearBoardHeaders();
  for (const std::string& fileName : readBaseFileNames())
    addBoardHeader(baseFilePath(fileName, ".hdr"), fileName);
  if (boardState.privateMail) {
    const std::string fileName = boardState.privateMail->fileName.str();
    addBoardHeader(baseFilePath(fileName, ".hdr"), fileName);
  }
}

}  // namespace postsift
