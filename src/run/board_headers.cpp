#include "run/board_headers.h"

#include "bbs/board_files.h"
#include "platform/files/device_names.h"
#include "run/command_options.h"
#include "run/configuration.h"

namespace postsift {

namespace {

std::vector<BoardHeader> boardHeaders;

// `path`'s file, when it is a regular file or a link: no other is acted on.
void addBoardHeader(const std::string& path) {
  // Names that a scan never opens: a zero byte, a device on Windows.
  if (platform::holdsZeroByte(path) || !platform::windowsDeviceOf(path).empty()) return;
  NotedHeader noted;
  if (HeaderFile::note({path, TextOrigin::kCp437}, noted)) return;
  boardHeaders.push_back({path, noted});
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
  const BoardHeader* found = nullptr;
  for (const BoardHeader& h : boardHeaders) {
    if (!(h.noted.identity == named)) continue;
    if (!h.noted.linkedOut) return &h;
    if (found == nullptr) found = &h;
  }
  return found;
}

}  // namespace postsift
