#include "run/board_headers.h"

#include <algorithm>

#include "bbs/board_files.h"
#include "bbs/layout.h"
#include "platform/files/device_names.h"
#include "run/command_options.h"
#include "run/configuration.h"

namespace postsift {

namespace {

std::vector<BoardHeader> boardHeaders;

// `path`'s file, when it is a regular file: no other is acted on.
void addBoardHeader(const std::string& path) {
  // Names that a scan never opens: a zero byte, a device on Windows.
  if (platform::holdsZeroByte(path) || !platform::windowsDeviceOf(path).empty()) return;
  platform::DataFile file;
  platform::FileIdentity identity;
  if (file.open({path, TextOrigin::kCp437}, layout::header::kSize, platform::FileAccess::kReadOnly,
                platform::FileKinds::kRegularOnly) ||
      file.identity(identity))
    return;
  (void)file.close();
  boardHeaders.push_back({path, identity});
}

}  // namespace

void findBoardHeaders() {
  loadConfiguration();
  loadSystemRecord();
  // A run that searched private mail journalled its deletions there: the private base is the
  // board's own wherever MEMAIL.DAT is, asked for or not, and the skip list may name it.
  platform::FileIdentity there;
  if (commandOptions.privateMail ||
      !platform::identifyPath({boardState.dataDirectory.str() + "memail.dat", TextOrigin::kCp437},
                              there))
    loadPrivateMailBase();
  checkSkipList();
  boardHeaders.clear();
  const std::string& directory = boardState.messageDirectory.str();
  for (const std::string& fileName : readBaseFileNames())
    addBoardHeader(directory + fileName + ".hdr");
  if (boardState.privateMail)
    addBoardHeader(directory + boardState.privateMail->fileName.str() + ".hdr");
}

const BoardHeader* boardHeaderNamed(const std::string& hostPath, platform::FileStatus& failure) {
  failure = {};
  if (!platform::windowsDeviceOf(hostPath).empty()) return nullptr;
  platform::FileIdentity named;
  if ((failure = platform::identifyPath(hostPath, named))) return nullptr;
  const auto found = std::find_if(boardHeaders.begin(), boardHeaders.end(),
                                  [&](const BoardHeader& h) { return h.identity == named; });
  return found == boardHeaders.end() ? nullptr : &*found;
}

}  // namespace postsift
