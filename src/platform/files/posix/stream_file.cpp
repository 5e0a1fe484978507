#include "platform/files/posix/stream_file.h"

#include <poll.h>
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

// Waits a while for `fd` to have bytes, or its end, to read: EINTR when a break came, before
// the wait began (so that it cut no call short) or during it; else 0, and the read is tried
// again.
int awaitReadable(int fd) {
  if (breakRequested()) return EINTR;
  pollfd wanted{.fd = fd, .events = POLLIN, .revents = 0};
  if (::poll(&wanted, 1, 100) < 0 && errno != EINTR) return errno;
  return breakRequested() ? EINTR : 0;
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
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (const int error = awaitReadable(fd); error != 0) return error;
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
