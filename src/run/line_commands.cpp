#include "run/line_commands.h"

#include <string>

#include "bbs/board_files.h"
#include "journal/board_headers.h"
#include "platform/files/files.h"
#include "run/command_options.h"
#include "run/configuration.h"
#include "text/diagnostic_line.h"

namespace postsift {

void setUpLineCommand(const LineCommand& command) {
  const std::string& config = commandOptions.configPath;
  beginLineCommand(
      command, commandOptions.dryRun,
      safeText(TextOrigin::kHost, config.empty() ? std::string(defaultConfigName) : config));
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
  // Numbered as a scan numbers them: private mail #0, then MBASES.DAT's from #1.
  if (boardState.privateMail) {
    const MessageBaseRecord& mail = *boardState.privateMail;
    addBoardHeader(baseFilePath(mail.fileName.view(), ".hdr"), 0, mail.name.view());
  }
  std::uint32_t number = 0;
  for (const MessageBaseRecord& base : readBaseRecords())
    addBoardHeader(baseFilePath(base.fileName.view(), ".hdr"), ++number, base.name.view());
}

}  // namespace postsift
