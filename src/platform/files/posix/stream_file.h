// Files that cannot be read by position, a FIFO or a socket, as the file layer reads them: in
// order, once, into memory, so that a read at any offset and the size work as for a regular
// file. A FIFO whose writer has gone (or never came) is an empty file; one with a writer is read
// up to its end, which a break interrupts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace postsift::platform::posix {

// What a stream read returns beyond the system's error numbers: the stream went on past the
// most that is ever held of one.
inline constexpr int kStreamTooLong = -1;
inline constexpr std::uint64_t kMostStreamBytes = 64u << 20;

// `fd` (opened O_NONBLOCK, an open of our own) is read as a stream from now on, until forgotten
// at its close.
void holdAsStream(int fd);
bool isStream(int fd);
void forgetStream(int fd);

// As pread: up to `bytes` at `offset`, fewer only where the stream ended. 0 or the error
// (EINTR when a break came during the wait for more).
int streamReadAt(int fd, std::uint64_t offset, void* buffer, std::size_t bytes, std::size_t& got);
// The whole stream's length: it is read to its end first.
int streamSize(int fd, std::uint64_t& bytes);

}  // namespace postsift::platform::posix
