// The file layer on a POSIX host. DOS error numbers are taken from the real cause.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "platform/file_failure.h"
#include "platform/posix/dos_path.h"

namespace postsift::platform {

std::uint8_t fileOpenMode = 2;

namespace {

// Every open handle with the way to tell its owner that the handle is gone, so that a run's
// files can be closed at its end the way a process end closes them.
std::map<int, std::function<void()>> openHandles;
FileFault plannedFault;
long operationCount = 0;

// Every file operation passes here first; the test seam fails the planned one.
IoStatus beginOperation(FileOperation operation, const void* file) {
  beginFileOperation(operation, file);
  ++operationCount;
  if (plannedFault.operation != 0 && operationCount >= plannedFault.operation &&
      operationCount - plannedFault.operation < plannedFault.count) {
    noteFileFailure({}, reasonForCode(plannedFault.cause));
    return plannedFault.cause;
  }
  return dosError::kNone;
}

// An open or create of `file` on `path`: the name is kept first, so that even a failure
// before the disk is touched can name the file.
IoStatus beginOpening(FileOperation operation, const void* file, std::string_view path) {
  noteFileName(file, path,
               posix::absoluteHostPath(posix::hostSeparators(path.substr(0, kMaxPathLength))));
  return beginOperation(operation, file);
}

// The path cut to its DOS length first, then found the way the board's own system finds it.
posix::ResolvedPath hostPath(std::string_view path) {
  return posix::resolveDosPath(path.substr(0, kMaxPathLength));
}

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

IoStatus openFailure(int error, const std::string& path) {
  switch (error) {
    case ENOENT: {
      std::size_t slash = path.find_last_of('/');
      if (slash == std::string::npos) return dosError::kFileNotFound;
      std::string directory = slash == 0 ? "/" : path.substr(0, slash);
      return isDirectory(directory) ? dosError::kFileNotFound : dosError::kPathNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dosError::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dosError::kTooManyOpenFiles;
    default:
      return dosError::kAccessDenied;
  }
}

// Opens a regular file (or device) for the file object `file`; a directory is access denied,
// as DOS has it.
IoStatus openHandle(const void* file, std::string_view dosPath, int flags, std::intptr_t& handle,
                    std::function<void()> forget) {
  // Most opens find the file as written (a scan opens a text file for every message): they
  // take one call. A failed open goes through the name look-up, which then decides as it
  // always has; so does every open that may create, so that it takes a matching entry's name.
  int fd = -1;
  std::string opened = posix::hostSeparators(dosPath.substr(0, kMaxPathLength));
  if ((flags & O_CREAT) == 0 && !opened.empty()) {
    fd = ::open(opened.c_str(), flags | O_CLOEXEC, 0666);
  }
  if (fd < 0) {
    const posix::ResolvedPath host = hostPath(dosPath);
    if (host.status != dosError::kNone) {
      noteFileFailure(posix::describeHostPlace(host),
                      "no guess between names that differ only in letter case");
      return host.status;
    }
    fd = ::open(host.path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int error = errno;
      noteFileFailure(posix::describeHostPlace(host), std::strerror(error));
      return openFailure(error, host.path);
    }
    opened = host.path;
  }
  noteFileName(file, dosPath, posix::absoluteHostPath(opened));
  // Opened for writing, a directory has already failed (EISDIR).
  struct stat info {};
  if ((flags & O_ACCMODE) == O_RDONLY && (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))) {
    ::close(fd);
    noteSystemError(EISDIR);
    return dosError::kAccessDenied;
  }
  openHandles[fd] = std::move(forget);
  handle = fd;
  return dosError::kNone;
}

IoStatus closeHandle(std::intptr_t& handle) {
  int fd = static_cast<int>(handle);
  openHandles.erase(fd);
  handle = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    const int error = errno;
    noteSystemError(error);
    return error == EBADF ? dosError::kBadHandle : dosError::kWriteError;
  }
  return dosError::kNone;
}

// Reads exactly `bytes` at `offset`; fewer is error 100.
IoStatus readFully(int fd, std::uint64_t offset, void* buffer, std::size_t bytes) {
  auto* out = static_cast<char*>(buffer);
  while (bytes > 0) {
    ssize_t got = ::pread(fd, out, bytes, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) noteSystemError(errno);
    if (got <= 0) return dosError::kReadPastEnd;
    out += got;
    offset += static_cast<std::uint64_t>(got);
    bytes -= static_cast<std::size_t>(got);
  }
  return dosError::kNone;
}

IoStatus writeFully(int fd, std::uint64_t offset, const void* buffer, std::size_t bytes) {
  const auto* in = static_cast<const char*>(buffer);
  while (bytes > 0) {
    ssize_t put = ::pwrite(fd, in, bytes, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) noteSystemError(errno);
    if (put <= 0) return dosError::kWriteError;
    in += put;
    offset += static_cast<std::uint64_t>(put);
    bytes -= static_cast<std::size_t>(put);
  }
  return dosError::kNone;
}

int accessFlags(std::uint8_t mode) {
  switch (mode & 7) {
    case 0:
      return O_RDONLY;
    case 1:
      return O_WRONLY;
    default:
      return O_RDWR;
  }
}

}  // namespace

void injectFileFault(FileFault fault) {
  plannedFault = fault;
  operationCount = 0;
}
long fileOperationCount() {
  return operationCount;
}

int openFileCount() {
  return static_cast<int>(openHandles.size());
}

int closeLeftOpenFiles() {
  int count = static_cast<int>(openHandles.size());
  auto handles = std::move(openHandles);
  openHandles.clear();
  for (auto& [fd, forget] : handles) {
    ::close(fd);
    forget();
  }
  return count;
}

bool fileExists(std::string_view name) {
  const posix::ResolvedPath host = hostPath(name);
  struct stat info {};
  return host.status == dosError::kNone && ::lstat(host.path.c_str(), &info) == 0;
}

// ---- DataFile ----

DataFile::~DataFile() {
  if (isOpen()) closeHandle(handle_);
  forgetFileName(this);
}

IoStatus DataFile::open(std::string_view path, std::size_t recordSize, FileAccess access) {
  if (IoStatus fault = beginOpening(FileOperation::kOpen, this, path)) return fault;
  if (isOpen()) closeHandle(handle_);
  recordSize_ = recordSize == 0 ? 1 : recordSize;
  position_ = 0;
  const std::uint8_t mode = access == FileAccess::kReadOnly
                                ? static_cast<std::uint8_t>(fileOpenMode & ~7u)
                                : fileOpenMode;
  return openHandle(this, path, accessFlags(mode), handle_, [this] { handle_ = -1; });
}

IoStatus DataFile::close() {
  if (IoStatus fault = beginOperation(FileOperation::kClose, this)) return fault;
  if (!isOpen()) return dosError::kNotOpen;
  return closeHandle(handle_);
}

IoStatus DataFile::seek(std::uint32_t record) {
  if (IoStatus fault = beginOperation(FileOperation::kSeek, this)) return fault;
  if (!isOpen()) return dosError::kNotOpen;
  position_ = record;
  return dosError::kNone;
}

IoStatus DataFile::read(void* buffer, std::size_t records) {
  if (IoStatus fault = beginOperation(FileOperation::kRead, this)) return fault;
  if (!isOpen()) return dosError::kNotOpen;
  IoStatus status =
      readFully(static_cast<int>(handle_), position_ * recordSize_, buffer, records * recordSize_);
  if (status == dosError::kNone) position_ += records;
  return status;
}

IoStatus DataFile::write(const void* buffer, std::size_t records) {
  if (IoStatus fault = beginOperation(FileOperation::kWrite, this)) return fault;
  if (!isOpen()) return dosError::kNotOpen;
  IoStatus status =
      writeFully(static_cast<int>(handle_), position_ * recordSize_, buffer, records * recordSize_);
  if (status == dosError::kNone) position_ += records;
  return status;
}

IoStatus DataFile::size(std::uint64_t& records) {
  if (IoStatus fault = beginOperation(FileOperation::kSize, this)) return fault;
  if (!isOpen()) return dosError::kNotOpen;
  struct stat info {};
  if (::fstat(static_cast<int>(handle_), &info) != 0) {
    noteSystemError(errno);
    return dosError::kAccessDenied;
  }
  records = static_cast<std::uint64_t>(info.st_size) / recordSize_;
  return dosError::kNone;
}

IoStatus DataFile::readAt(std::uint64_t byteOffset, void* buffer, std::size_t bytes) {
  if (IoStatus fault = beginOperation(FileOperation::kRead, this)) return fault;
  if (!isOpen()) return dosError::kNotOpen;
  return readFully(static_cast<int>(handle_), byteOffset, buffer, bytes);
}

IoStatus DataFile::readUpTo(std::uint64_t byteOffset, void* buffer, std::size_t bytes,
                            std::size_t& got) {
  got = 0;
  if (IoStatus fault = beginOperation(FileOperation::kRead, this)) return fault;
  if (!isOpen()) return dosError::kNotOpen;
  auto* out = static_cast<char*>(buffer);
  while (got < bytes) {
    ssize_t part = ::pread(static_cast<int>(handle_), out + got, bytes - got,
                           static_cast<off_t>(byteOffset + got));
    if (part < 0 && errno == EINTR) continue;
    if (part < 0 && got == 0) noteSystemError(errno);
    if (part <= 0) break;
    got += static_cast<std::size_t>(part);
  }
  return got == 0 && bytes != 0 ? dosError::kReadPastEnd : dosError::kNone;
}

IoStatus DataFile::writeAt(std::uint64_t byteOffset, const void* buffer, std::size_t bytes) {
  if (IoStatus fault = beginOperation(FileOperation::kWrite, this)) return fault;
  if (!isOpen()) return dosError::kNotOpen;
  return writeFully(static_cast<int>(handle_), byteOffset, buffer, bytes);
}

// ---- TextFile ----

TextFile::~TextFile() {
  if (isOpen()) closeHandle(handle_);
  forgetFileName(this);
}

std::function<void()> TextFile::forgetter() {
  return [this] {
    handle_ = -1;
    mode_ = Mode::kClosed;
  };
}

IoStatus TextFile::openRead(std::string_view path) {
  if (IoStatus fault = beginOpening(FileOperation::kOpen, this, path)) return fault;
  if (isOpen()) closeHandle(handle_);
  buffer_.clear();
  bufferPos_ = 0;
  atEnd_ = false;
  IoStatus status = openHandle(this, path, O_RDONLY, handle_, forgetter());
  mode_ = status == dosError::kNone ? Mode::kInput : Mode::kClosed;
  return status;
}

IoStatus TextFile::openAppend(std::string_view path) {
  if (IoStatus fault = beginOpening(FileOperation::kOpen, this, path)) return fault;
  if (isOpen()) closeHandle(handle_);
  mode_ = Mode::kClosed;
  IoStatus status = openHandle(this, path, O_RDWR, handle_, forgetter());
  if (status != dosError::kNone) return status;
  int fd = static_cast<int>(handle_);
  off_t end = ::lseek(fd, 0, SEEK_END);
  if (end > 0) {
    // A Ctrl-Z among the last 128 bytes ends the old text: the new text starts in its place.
    off_t from = end > 128 ? end - 128 : 0;
    std::string tail(static_cast<std::size_t>(end - from), '\0');
    if (readFully(fd, static_cast<std::uint64_t>(from), tail.data(), tail.size()) !=
        dosError::kNone) {
      closeHandle(handle_);
      return dosError::kReadPastEnd;
    }
    std::size_t mark = tail.find('\x1A');
    if (mark != std::string::npos) {
      off_t cut = from + static_cast<off_t>(mark);
      if (::ftruncate(fd, cut) != 0) {
        noteSystemError(errno);
        closeHandle(handle_);
        return dosError::kAccessDenied;
      }
      end = cut;
    }
  }
  if (end < 0 || ::lseek(fd, end, SEEK_SET) < 0) {
    noteSystemError(errno);
    closeHandle(handle_);
    return dosError::kAccessDenied;
  }
  mode_ = Mode::kOutput;
  return dosError::kNone;
}

IoStatus TextFile::create(std::string_view path) {
  if (IoStatus fault = beginOpening(FileOperation::kCreate, this, path)) return fault;
  if (isOpen()) closeHandle(handle_);
  IoStatus status = openHandle(this, path, O_WRONLY | O_CREAT | O_TRUNC, handle_, forgetter());
  mode_ = status == dosError::kNone ? Mode::kOutput : Mode::kClosed;
  return status;
}

IoStatus TextFile::close() {
  if (IoStatus fault = beginOperation(FileOperation::kClose, this)) return fault;
  if (!isOpen()) return dosError::kNotOpen;
  mode_ = Mode::kClosed;
  return closeHandle(handle_);
}

IoStatus TextFile::fill() {
  char chunk[4096];
  for (;;) {
    ssize_t got = ::read(static_cast<int>(handle_), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      noteSystemError(errno);
      return dosError::kReadPastEnd;
    }
    if (got == 0) atEnd_ = true;
    buffer_.erase(0, bufferPos_);
    bufferPos_ = 0;
    buffer_.append(chunk, static_cast<std::size_t>(got));
    return dosError::kNone;
  }
}

// The next byte of the buffer, or -1 at its end or at a Ctrl-Z. readLine fills it first.
int TextFile::nextByte() {
  if (bufferPos_ >= buffer_.size()) return -1;
  unsigned char c = static_cast<unsigned char>(buffer_[bufferPos_]);
  if (c == 0x1A) return -1;  // Ctrl-Z: not consumed, so it ends every later read too
  ++bufferPos_;
  return c;
}

IoStatus TextFile::readLine(std::string& line, std::size_t capacity, bool* ended) {
  if (IoStatus fault = beginOperation(FileOperation::kRead, this)) return fault;
  line.clear();
  if (mode_ != Mode::kInput) return dosError::kNotOpenForInput;
  // Only the file's real end (or a Ctrl-Z) ends the text: a failing read is that read's error.
  const auto refill = [this] {
    return bufferPos_ >= buffer_.size() && !atEnd_ ? fill() : dosError::kNone;
  };
  bool any = false;
  for (;;) {
    if (IoStatus status = refill()) return status;
    int c = nextByte();
    if (c < 0) break;
    any = true;
    if (c == '\r') {
      if (IoStatus status = refill()) return status;
      if (bufferPos_ < buffer_.size() && buffer_[bufferPos_] == '\n') ++bufferPos_;
      break;
    }
    if (c == '\n') break;
    if (line.size() < capacity) line += static_cast<char>(c);
  }
  if (ended != nullptr) *ended = !any;
  return dosError::kNone;
}

IoStatus TextFile::writeLine(std::string_view text) {
  if (IoStatus fault = beginOperation(FileOperation::kWrite, this)) return fault;
  // A log that stayed closed fails here as "not open for output".
  if (mode_ != Mode::kOutput) return dosError::kNotOpenForOutput;
  std::string out(text);
  out += "\r\n";
  int fd = static_cast<int>(handle_);
  const char* p = out.data();
  std::size_t left = out.size();
  while (left > 0) {
    ssize_t put = ::write(fd, p, left);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) noteSystemError(errno);
    if (put <= 0) return dosError::kWriteError;
    p += put;
    left -= static_cast<std::size_t>(put);
  }
  return dosError::kNone;
}

IoStatus TextFile::flush() {
  if (IoStatus fault = beginOperation(FileOperation::kFlush, this)) return fault;
  if (mode_ != Mode::kOutput) return dosError::kNotOpenForOutput;
  return dosError::kNone;
}

}  // namespace postsift::platform
