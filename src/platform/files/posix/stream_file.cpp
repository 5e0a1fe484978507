#include "platform/files/posix/stream_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "platform/core/break_flag.h"

namespace postsift::platform::posix {

namespace {

struct Stream {
  std::string bytes;  // everything read so far, from its start
  bool ended = false;
};

std::map<int, Stream>& streams() {
  static std::map<int, Stream> held;
  return held;
}

// Reads on until `stream` holds `wanted` bytes or has ended. A signal that breaks the run ends
// the wait; any other is waited through.
int fill(int fd, Stream& stream, std::uint64_t wanted) {
  char chunk[16384];
  while (!stream.ended && stream.bytes.size() < wanted) {
    if (stream.bytes.size() >= kMostStreamBytes) return kStreamTooLong;
    const ssize_t count = ::read(fd, chunk, sizeof chunk);
    if (count > 0) {
      stream.bytes.append(chunk, static_cast<std::size_t>(count));
    } else if (count == 0) {
      stream.ended = true;
    } else if (errno == EINTR && !breakRequested()) {
      continue;
    } else {
      return errno;
    }
  }
  return 0;
}

}  // namespace

void holdAsStream(int fd) {
  streams()[fd] = Stream{};
}

bool isStream(int fd) {
  return !streams().empty() && streams().count(fd) != 0;
}

void forgetStream(int fd) {
  streams().erase(fd);
}

int streamReadAt(int fd, std::uint64_t offset, void* buffer, std::size_t bytes, std::size_t& got) {
  got = 0;
  Stream& stream = streams()[fd];
  const std::uint64_t wanted = std::min<std::uint64_t>(offset + bytes, kMostStreamBytes);
  if (const int error = fill(fd, stream, wanted); error != 0 && stream.bytes.size() < wanted) {
    return error;
  }
  if (offset >= stream.bytes.size()) return 0;
  got = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, stream.bytes.size() - offset));
  std::memcpy(buffer, stream.bytes.data() + offset, got);
  return 0;
}

int streamSize(int fd, std::uint64_t& bytes) {
  Stream& stream = streams()[fd];
  if (const int error = fill(fd, stream, kMostStreamBytes + 1)) return error;
  bytes = stream.bytes.size();
  return 0;
}

}  // namespace postsift::platform::posix
