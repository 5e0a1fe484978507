// Record, byte and text files with the DOS file layer's behaviour, over the host's files.
#include <functional>
#include <map>
#include <string>

#include "platform/files.h"
#include "platform/os_file.h"

namespace postsift::platform {

std::uint8_t fileOpenMode = 2;

namespace {

// Every open handle with the way to tell its owner that the handle is gone, so that a run's
// files can be closed at its end the way a process end closes them.
std::map<os::FileHandle, std::function<void()>> openHandles;
FileFault plannedFault;
long operationCount = 0;

// Every file operation passes here first; the test seam fails the planned one.
IoStatus beginOperation() {
  ++operationCount;
  if (plannedFault.operation != 0 && operationCount >= plannedFault.operation &&
      operationCount - plannedFault.operation < plannedFault.count) {
    return plannedFault.cause;
  }
  return dosError::kNone;
}

std::string_view dosLength(std::string_view path) {
  return path.substr(0, kMaxPathLength);
}

IoStatus openHandle(std::string_view path, os::OpenMode mode, os::Creation creation,
                    std::intptr_t& handle, std::function<void()> forget) {
  os::FileHandle file = os::kNoFile;
  if (IoStatus status = os::openFile(dosLength(path), mode, creation, file)) return status;
  openHandles[file] = std::move(forget);
  handle = file;
  return dosError::kNone;
}

IoStatus closeHandle(std::intptr_t& handle) {
  const os::FileHandle file = handle;
  openHandles.erase(file);
  handle = os::kNoFile;
  return os::closeFile(file);
}

// Reads exactly `bytes` at `offset`; fewer is error 100.
IoStatus readFully(std::intptr_t handle, std::uint64_t offset, void* buffer, std::size_t bytes) {
  std::size_t got = 0;
  if (IoStatus status = os::readAt(handle, offset, buffer, bytes, got)) return status;
  return got == bytes ? dosError::kNone : dosError::kReadPastEnd;
}

// Text files are not opened in `fileOpenMode`: the configuration and the log stay open to
// every other program.
constexpr os::OpenMode kTextReading{os::Access::kRead, os::Sharing::kDenyNone};
constexpr os::OpenMode kTextAppending{os::Access::kReadWrite, os::Sharing::kDenyNone};
constexpr os::OpenMode kTextCreating{os::Access::kWrite, os::Sharing::kDenyNone};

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
  for (auto& [file, forget] : handles) {
    (void)os::closeFile(file);
    forget();
  }
  return count;
}

bool fileExists(std::string_view name) {
  return os::entryExists(dosLength(name));
}

// ---- DataFile ----

DataFile::~DataFile() {
  if (isOpen()) (void)closeHandle(handle_);
}

IoStatus DataFile::open(std::string_view path, std::size_t recordSize) {
  if (IoStatus fault = beginOperation()) return fault;
  if (isOpen()) (void)closeHandle(handle_);
  recordSize_ = recordSize == 0 ? 1 : recordSize;
  position_ = 0;
  const std::optional<os::OpenMode> mode = os::decodeOpenMode(fileOpenMode);
  if (!mode) return dosError::kBadAccessCode;
  return openHandle(path, *mode, os::Creation::kOpenExisting, handle_, [this] { handle_ = -1; });
}

IoStatus DataFile::close() {
  if (IoStatus fault = beginOperation()) return fault;
  if (!isOpen()) return dosError::kNotOpen;
  return closeHandle(handle_);
}

IoStatus DataFile::seek(std::uint32_t record) {
  if (IoStatus fault = beginOperation()) return fault;
  if (!isOpen()) return dosError::kNotOpen;
  position_ = record;
  return dosError::kNone;
}

IoStatus DataFile::read(void* buffer, std::size_t records) {
  if (IoStatus fault = beginOperation()) return fault;
  if (!isOpen()) return dosError::kNotOpen;
  IoStatus status = readFully(handle_, position_ * recordSize_, buffer, records * recordSize_);
  if (status == dosError::kNone) position_ += records;
  return status;
}

IoStatus DataFile::write(const void* buffer, std::size_t records) {
  if (IoStatus fault = beginOperation()) return fault;
  if (!isOpen()) return dosError::kNotOpen;
  IoStatus status = os::writeAt(handle_, position_ * recordSize_, buffer, records * recordSize_);
  if (status == dosError::kNone) position_ += records;
  return status;
}

IoStatus DataFile::size(std::uint64_t& records) {
  if (IoStatus fault = beginOperation()) return fault;
  if (!isOpen()) return dosError::kNotOpen;
  std::uint64_t bytes = 0;
  if (IoStatus status = os::fileSize(handle_, bytes)) return status;
  records = bytes / recordSize_;
  return dosError::kNone;
}

IoStatus DataFile::readAt(std::uint64_t byteOffset, void* buffer, std::size_t bytes) {
  if (IoStatus fault = beginOperation()) return fault;
  if (!isOpen()) return dosError::kNotOpen;
  return readFully(handle_, byteOffset, buffer, bytes);
}

IoStatus DataFile::writeAt(std::uint64_t byteOffset, const void* buffer, std::size_t bytes) {
  if (IoStatus fault = beginOperation()) return fault;
  if (!isOpen()) return dosError::kNotOpen;
  return os::writeAt(handle_, byteOffset, buffer, bytes);
}

// ---- TextFile ----

TextFile::~TextFile() {
  if (isOpen()) (void)closeHandle(handle_);
}

std::function<void()> TextFile::forgetter() {
  return [this] {
    handle_ = -1;
    mode_ = Mode::kClosed;
  };
}

IoStatus TextFile::openRead(std::string_view path) {
  if (IoStatus fault = beginOperation()) return fault;
  if (isOpen()) (void)closeHandle(handle_);
  buffer_.clear();
  bufferPos_ = 0;
  offset_ = 0;
  atEnd_ = false;
  IoStatus status =
      openHandle(path, kTextReading, os::Creation::kOpenExisting, handle_, forgetter());
  mode_ = status == dosError::kNone ? Mode::kInput : Mode::kClosed;
  return status;
}

IoStatus TextFile::openAppend(std::string_view path) {
  if (IoStatus fault = beginOperation()) return fault;
  if (isOpen()) (void)closeHandle(handle_);
  mode_ = Mode::kClosed;
  IoStatus status =
      openHandle(path, kTextAppending, os::Creation::kOpenExisting, handle_, forgetter());
  if (status != dosError::kNone) return status;
  std::uint64_t end = 0;
  if (IoStatus sized = os::fileSize(handle_, end)) {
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
      if (IoStatus cutStatus = os::truncateFile(handle_, cut)) {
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
  if (IoStatus fault = beginOperation()) return fault;
  if (isOpen()) (void)closeHandle(handle_);
  offset_ = 0;
  IoStatus status =
      openHandle(path, kTextCreating, os::Creation::kCreateEmpty, handle_, forgetter());
  mode_ = status == dosError::kNone ? Mode::kOutput : Mode::kClosed;
  return status;
}

IoStatus TextFile::close() {
  if (IoStatus fault = beginOperation()) return fault;
  if (!isOpen()) return dosError::kNotOpen;
  mode_ = Mode::kClosed;
  return closeHandle(handle_);
}

IoStatus TextFile::fill() {
  char chunk[4096];
  std::size_t got = 0;
  if (IoStatus status = os::readAt(handle_, offset_, chunk, sizeof chunk, got)) return status;
  if (got == 0) atEnd_ = true;
  offset_ += got;
  buffer_.erase(0, bufferPos_);
  bufferPos_ = 0;
  buffer_.append(chunk, got);
  return dosError::kNone;
}

// The next byte of the text, or -1 at its end (the file's end or a Ctrl-Z).
int TextFile::nextByte() {
  if (bufferPos_ >= buffer_.size() && !atEnd_) {
    if (fill() != dosError::kNone) atEnd_ = true;
  }
  if (bufferPos_ >= buffer_.size()) return -1;
  unsigned char c = static_cast<unsigned char>(buffer_[bufferPos_]);
  if (c == 0x1A) return -1;  // Ctrl-Z: not consumed, so it ends every later read too
  ++bufferPos_;
  return c;
}

IoStatus TextFile::readLine(std::string& line, std::size_t capacity) {
  if (IoStatus fault = beginOperation()) return fault;
  line.clear();
  if (mode_ != Mode::kInput) return dosError::kNotOpenForInput;
  for (;;) {
    int c = nextByte();
    if (c < 0) break;
    if (c == '\r') {
      if (bufferPos_ >= buffer_.size() && !atEnd_) (void)fill();
      if (bufferPos_ < buffer_.size() && buffer_[bufferPos_] == '\n') ++bufferPos_;
      break;
    }
    if (c == '\n') break;
    if (line.size() < capacity) line += static_cast<char>(c);
  }
  return dosError::kNone;
}

IoStatus TextFile::writeLine(std::string_view text) {
  if (IoStatus fault = beginOperation()) return fault;
  // A log that stayed closed fails here as "not open for output".
  if (mode_ != Mode::kOutput) return dosError::kNotOpenForOutput;
  std::string out(text);
  out += "\r\n";
  if (IoStatus status = os::writeAt(handle_, offset_, out.data(), out.size())) return status;
  offset_ += out.size();
  return dosError::kNone;
}

IoStatus TextFile::flush() {
  if (IoStatus fault = beginOperation()) return fault;
  if (mode_ != Mode::kOutput) return dosError::kNotOpenForOutput;
  return dosError::kNone;
}

}  // namespace postsift::platform
