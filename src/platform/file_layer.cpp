// Record, byte and text files with the DOS file layer's behaviour, over the host's files.
#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "platform/file_failure.h"
#include "platform/files.h"
#include "platform/os_file.h"

namespace postsift::platform {

std::uint8_t fileOpenMode = 2;

namespace os {

namespace {

// The host's own calls, each operation starting a fresh failure record.
class HostFileSystem final : public FileSystem {
 public:
  IoStatus beginOperation(FileOperation operation, const void* file) override {
    beginFileOperation(operation, file);
    return dosError::kNone;
  }
  std::string hostPlaceOf(std::string_view path) override { return os::hostPlaceOf(path); }
  IoStatus openFile(std::string_view path, OpenMode mode, Creation creation,
                    FileHandle& file) override {
    return os::openFile(path, mode, creation, file);
  }
  IoStatus closeFile(FileHandle file) override { return os::closeFile(file); }
  IoStatus readAt(FileHandle file, std::uint64_t offset, void* buffer, std::size_t bytes,
                  std::size_t& got) override {
    return os::readAt(file, offset, buffer, bytes, got);
  }
  IoStatus writeAt(FileHandle file, std::uint64_t offset, const void* buffer,
                   std::size_t bytes) override {
    return os::writeAt(file, offset, buffer, bytes);
  }
  IoStatus fileSize(FileHandle file, std::uint64_t& bytes) override {
    return os::fileSize(file, bytes);
  }
  IoStatus truncateFile(FileHandle file, std::uint64_t length) override {
    return os::truncateFile(file, length);
  }
  bool entryExists(std::string_view path) override { return os::entryExists(path); }
};

// Never destroyed: files that are globals are closed at the very end of the process.
FileSystem& hostFileSystem() {
  static FileSystem* const kept = new HostFileSystem;
  return *kept;
}

FileSystem* replacement = nullptr;

}  // namespace

FileSystem& fileSystem() {
  return replacement != nullptr ? *replacement : hostFileSystem();
}

FileSystem* replaceFileSystem(FileSystem* next) {
  FileSystem* previous = &fileSystem();
  replacement = next;
  return previous;
}

}  // namespace os

namespace {

// Every open handle with the way to tell its owner that the handle is gone, so that a run's
// files can be closed at its end the way a process end closes them.
std::map<os::FileHandle, std::function<void()>> openHandles;

// Every file operation passes here first.
IoStatus beginOperation(FileOperation operation, const void* file) {
  return os::fileSystem().beginOperation(operation, file);
}

// An open or create of `file` on `path`: the name is kept first, so that even a failure
// before the disk is touched can name the file.
IoStatus beginOpening(FileOperation operation, const void* file, std::string_view path) {
  // A name with a zero byte has no place on any host: the host's look-up would name the
  // part before it.
  noteFileName(file, path, holdsZeroByte(path) ? "" : os::fileSystem().hostPlaceOf(path));
  return beginOperation(operation, file);
}

// The words for a path refused because of a zero byte in it.
constexpr const char* kZeroByteReason = "a zero byte in the name, which names no file";

IoStatus openHandle(std::string_view path, os::OpenMode mode, os::Creation creation,
                    std::intptr_t& handle, std::function<void()> forget) {
  // Every host's own call ends a name at its first zero byte and would open the file that
  // the part before it names: a directory, or another file of the board. A name holding one
  // names no file at all, on every host.
  if (holdsZeroByte(path)) {
    noteFileFailure({}, kZeroByteReason);
    return dosError::kPathNotFound;
  }
  os::FileHandle file = os::kNoFile;
  if (IoStatus status = os::fileSystem().openFile(path, mode, creation, file)) return status;
  openHandles[file] = std::move(forget);
  handle = file;
  return dosError::kNone;
}

[[nodiscard]] IoStatus closeHandle(std::intptr_t& handle) {
  const os::FileHandle file = handle;
  openHandles.erase(file);
  handle = os::kNoFile;
  return os::fileSystem().closeFile(file);
}

// Reads exactly `bytes` at `offset`; fewer is error 100.
[[nodiscard]] IoStatus readFully(std::intptr_t handle, std::uint64_t offset, void* buffer,
                                 std::size_t bytes) {
  std::size_t got = 0;
  if (IoStatus status = os::fileSystem().readAt(handle, offset, buffer, bytes, got)) return status;
  return got == bytes ? dosError::kNone : dosError::kReadPastEnd;
}

// Text files are not opened in `fileOpenMode`: the configuration and the log stay open to
// every other program.
constexpr os::OpenMode kTextReading{os::Access::kRead, os::Sharing::kDenyNone};
constexpr os::OpenMode kTextAppending{os::Access::kReadWrite, os::Sharing::kDenyNone};
constexpr os::OpenMode kTextCreating{os::Access::kWrite, os::Sharing::kDenyNone};

}  // namespace

int openFileCount() {
  return static_cast<int>(openHandles.size());
}

int closeLeftOpenFiles() {
  int count = static_cast<int>(openHandles.size());
  auto handles = std::move(openHandles);
  openHandles.clear();
  for (auto& [file, forget] : handles) {
    // As at a process end: nobody is left to be told that a close failed.
    (void)os::fileSystem().closeFile(file);
    forget();
  }
  return count;
}

bool holdsZeroByte(std::string_view path) {
  return path.find('\0') != std::string_view::npos;
}

bool fileExists(std::string_view name) {
  return !holdsZeroByte(name) && os::fileSystem().entryExists(name);
}

// ---- DataFile ----

DataFile::~DataFile() {
  // A file object that goes away closes its file; nobody is left to hear how that went.
  if (isOpen()) (void)closeHandle(handle_);
  forgetFileName(this);
}

IoStatus DataFile::open(std::string_view path, std::size_t recordSize, FileAccess access) {
  if (IoStatus fault = beginOpening(FileOperation::kOpen, this, path)) return fault;
  // Opening again drops the file held before, as DOS does.
  if (isOpen()) (void)closeHandle(handle_);
  recordSize_ = recordSize == 0 ? 1 : recordSize;
  position_ = 0;
  // Reading only keeps the sharing bits of the open mode.
  const std::uint8_t code = access == FileAccess::kReadOnly
                                ? static_cast<std::uint8_t>(fileOpenMode & ~7u)
                                : fileOpenMode;
  const std::optional<os::OpenMode> mode = os::decodeOpenMode(code);
  if (!mode) return dosError::kBadAccessCode;
  return openHandle(path, *mode, os::Creation::kOpenExisting, handle_, [this] { handle_ = -1; });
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
  IoStatus status = readFully(handle_, position_ * recordSize_, buffer, records * recordSize_);
  if (status == dosError::kNone) position_ += records;
  return status;
}

IoStatus DataFile::write(const void* buffer, std::size_t records) {
  if (IoStatus fault = beginOperation(FileOperation::kWrite, this)) return fault;
  if (!isOpen()) return dosError::kNotOpen;
  IoStatus status =
      os::fileSystem().writeAt(handle_, position_ * recordSize_, buffer, records * recordSize_);
  if (status == dosError::kNone) position_ += records;
  return status;
}

IoStatus DataFile::size(std::uint64_t& records) {
  if (IoStatus fault = beginOperation(FileOperation::kSize, this)) return fault;
  if (!isOpen()) return dosError::kNotOpen;
  std::uint64_t bytes = 0;
  if (IoStatus status = os::fileSystem().fileSize(handle_, bytes)) return status;
  records = bytes / recordSize_;
  return dosError::kNone;
}

IoStatus DataFile::readAt(std::uint64_t byteOffset, void* buffer, std::size_t bytes) {
  if (IoStatus fault = beginOperation(FileOperation::kRead, this)) return fault;
  if (!isOpen()) return dosError::kNotOpen;
  return readFully(handle_, byteOffset, buffer, bytes);
}

IoStatus DataFile::readUpTo(std::uint64_t byteOffset, void* buffer, std::size_t bytes,
                            std::size_t& got) {
  got = 0;
  if (IoStatus fault = beginOperation(FileOperation::kRead, this)) return fault;
  if (!isOpen()) return dosError::kNotOpen;
  const IoStatus status = os::fileSystem().readAt(handle_, byteOffset, buffer, bytes, got);
  if (got > 0 || bytes == 0) return dosError::kNone;  // a failure after that: the next read's
  return status != dosError::kNone ? status : dosError::kReadPastEnd;
}

IoStatus DataFile::writeAt(std::uint64_t byteOffset, const void* buffer, std::size_t bytes) {
  if (IoStatus fault = beginOperation(FileOperation::kWrite, this)) return fault;
  if (!isOpen()) return dosError::kNotOpen;
  return os::fileSystem().writeAt(handle_, byteOffset, buffer, bytes);
}

// ---- TextFile ----

TextFile::~TextFile() {
  // A file object that goes away closes its file; nobody is left to hear how that went.
  if (isOpen()) (void)closeHandle(handle_);
  forgetFileName(this);
}

std::function<void()> TextFile::forgetter() {
  return [this] {
    handle_ = -1;
    mode_ = Mode::kClosed;
  };
}

IoStatus TextFile::openRead(std::string_view path, std::uint64_t mostBytes) {
  if (IoStatus fault = beginOpening(FileOperation::kOpen, this, path)) return fault;
  // Opening again drops the file held before, as DOS does.
  if (isOpen()) (void)closeHandle(handle_);
  buffer_.clear();
  bufferPos_ = 0;
  offset_ = 0;
  atEnd_ = false;
  readLimit_ = mostBytes;
  passedLimit_ = false;
  IoStatus status =
      openHandle(path, kTextReading, os::Creation::kOpenExisting, handle_, forgetter());
  mode_ = status == dosError::kNone ? Mode::kInput : Mode::kClosed;
  return status;
}

IoStatus TextFile::openAppend(std::string_view path) {
  if (IoStatus fault = beginOpening(FileOperation::kOpen, this, path)) return fault;
  // Opening again drops the file held before, as DOS does.
  if (isOpen()) (void)closeHandle(handle_);
  mode_ = Mode::kClosed;
  IoStatus status =
      openHandle(path, kTextAppending, os::Creation::kOpenExisting, handle_, forgetter());
  if (status != dosError::kNone) return status;
  // On every failure below the open is undone; the failure that made it fail is the outcome.
  std::uint64_t end = 0;
  if (IoStatus sized = os::fileSystem().fileSize(handle_, end)) {
    (void)closeHandle(handle_);
    return sized;
  }
  if (end > 0) {
    // A Ctrl-Z among the last 128 bytes ends the old text: the new text starts in its place.
    const std::uint64_t from = end > 128 ? end - 128 : 0;
    std::string tail(static_cast<std::size_t>(end - from), '\0');
    if (readFully(handle_, from, tail.data(), tail.size()) != dosError::kNone) {
      (void)closeHandle(handle_);
      return dosError::kReadPastEnd;
    }
    const std::size_t mark = tail.find('\x1A');
    if (mark != std::string::npos) {
      const std::uint64_t cut = from + mark;
      if (IoStatus cutStatus = os::fileSystem().truncateFile(handle_, cut)) {
        (void)closeHandle(handle_);
        return cutStatus;
      }
      end = cut;
    }
  }
  offset_ = end;
  mode_ = Mode::kOutput;
  return dosError::kNone;
}

IoStatus TextFile::create(std::string_view path) {
  if (IoStatus fault = beginOpening(FileOperation::kCreate, this, path)) return fault;
  // Opening again drops the file held before, as DOS does.
  if (isOpen()) (void)closeHandle(handle_);
  offset_ = 0;
  IoStatus status =
      openHandle(path, kTextCreating, os::Creation::kCreateEmpty, handle_, forgetter());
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
  std::size_t got = 0;
  // Nothing past the limit is taken: at the limit one byte is asked for only to tell whether
  // the file goes on.
  const bool atLimit = offset_ >= readLimit_;
  const std::size_t wanted =
      atLimit
          ? 1
          : static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, readLimit_ - offset_));
  if (IoStatus status = os::fileSystem().readAt(handle_, offset_, chunk, wanted, got))
    return status;
  if (atLimit) {
    passedLimit_ = got > 0;
    atEnd_ = true;
    return dosError::kNone;
  }
  if (got == 0) atEnd_ = true;
  offset_ += got;
  buffer_.erase(0, bufferPos_);
  bufferPos_ = 0;
  buffer_.append(chunk, got);
  return dosError::kNone;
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
  if (IoStatus status = os::fileSystem().writeAt(handle_, offset_, out.data(), out.size()))
    return status;
  offset_ += out.size();
  return dosError::kNone;
}

IoStatus TextFile::flush() {
  if (IoStatus fault = beginOperation(FileOperation::kFlush, this)) return fault;
  if (mode_ != Mode::kOutput) return dosError::kNotOpenForOutput;
  return dosError::kNone;
}

}  // namespace postsift::platform
