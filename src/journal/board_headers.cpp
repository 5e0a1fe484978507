#include "journal/board_headers.h"

#include <algorithm>

#include "bbs/layout.h"
#include "platform/files/device_names.h"

namespace postsift {

namespace {

std::vector<BoardHeader> boardHeaders;

// A Windows device name is never opened nor looked at, whoever gives it.
bool namesDevice(const std::string& path) {
  return !platform::windowsDeviceOf(path).empty();
}

}  // namespace

void clearBoardHeaders() {
  boardHeaders.clear();
}

void addBoardHeader(const std::string& path) {
  // A zero byte in the name: a scan never opens it either.
  if (platform::holdsZeroByte(path) || namesDevice(path)) return;
  platform::DataFile file;
  platform::FileIdentity identity;
  if (file.open({path, TextOrigin::kCp437}, layout::header::kSize, platform::FileAccess::kReadOnly,
                platform::FileKinds::kRegularOnly)
          .failed() ||
      file.identity(identity).failed())
    return;
  (void)file.close();
  boardHeaders.push_back({path, identity});
}

const BoardHeader* boardHeaderNamed(const std::string& hostPath, platform::FileStatus& failure) {
  failure = {};
  if (namesDevice(hostPath)) return nullptr;
  platform::FileIdentity named;
  failure = platform::identifyPath(hostPath, named);
  if (failure.failed()) return nullptr;
  const auto found = std::find_if(boardHeaders.begin(), boardHeaders.end(),
                                  [&](const BoardHeader& h) { return h.identity == named; });
  return found == boardHeaders.end() ? nullptr : &*found;
}

}  // namespace postsift
