#include "journal/board_headers.h"

#include "platform/files/device_names.h"
#include "text/normalize.h"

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

void addBoardHeader(const std::string& path, std::uint32_t number, std::string_view name) {
  const BoardBase base{number, stripColorCodes(name).str()};
  for (BoardHeader& h : boardHeaders) {
    if (h.path != path) continue;
    h.bases.push_back(base);
    return;
  }
  // A zero byte in the name: a scan never opens it either.
  if (platform::holdsZeroByte(path) || namesDevice(path)) return;
  NotedHeader noted;
  if (HeaderFile::note({path, TextOrigin::kCp437}, noted).failed()) return;
  // Another name of a file taken already (another letter case): the one file, its bases all.
  for (BoardHeader& h : boardHeaders) {
    if (!(h.noted.identity == noted.identity) || h.noted.linkedOut != noted.linkedOut) continue;
    h.bases.push_back(base);
    return;
  }
  boardHeaders.push_back({path, {base}, noted});
}

const BoardHeader* boardHeaderNamed(const std::string& hostPath, platform::FileStatus& failure) {
  failure = {};
  if (namesDevice(hostPath)) return nullptr;
  platform::FileIdentity named;
  failure = platform::identifyPath(hostPath, named);
  if (failure.failed()) return nullptr;
  const BoardHeader* found = nullptr;
  for (const BoardHeader& h : boardHeaders) {
    if (!(h.noted.identity == named)) continue;
    if (!h.noted.linkedOut) return &h;
    if (found == nullptr) found = &h;
  }
  return found;
}

}  // namespace postsift
