// Record, byte and text files with the DOS file layer's behaviour, over the host's files.
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "platform/files/file_failure.h"
#include "platform/files/file_system.h"
#include "platform/files/files.h"
#include "text/utf8.h"

namespace postsift::platform {

std::uint8_t fileOpenMode = 2;

namespace os {

namespace {

FileSystem* replacement = nullptr;

}  // namespace

// The wait for a lock held elsewhere, the same on every host.
Result FileSystem::lockFile(FileHandle file) {
  // Tried again every millisecond rather than waited for in the system, so that a holder that
  // never lets go costs a bounded wait, and a signal meanwhile is no failure.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kLockPatienceMilliseconds);
  for (;;) {
    bool heldElsewhere = false;
    Result result = tryLockFile(file, heldElsewhere);
    if (!heldElsewhere || std::chrono::steady_clock::now() >= deadline) return result;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Never destroyed: files that are globals are closed at the very end of the process.
FileSystem& hostFileSystem() {
  static FileSystem* const kept = new FileSystem;
  return *kept;
}

Result linkRefusal(std::string_view kind, std::string_view target, std::string_view why) {
  Result refused = Result::failure(
      dosError::kAccessDenied, std::string(kind) + " to " + std::string(target) + std::string(why));
  refused.refusedLink = true;
  return refused;
}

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

// Where the host finds the file `name`, in its own text.
std::string hostPathOf(const FileName& name) {
  return os::fileSystem().hostPathOf(GivenPath(name.given, name.givenOrigin));
}

// The failure of `operation` on the file `name` with the host's `cause`; where the host gave no
// place, the file's own, and where it gave no words, those of the error number.
FileStatus failed(FileOperation operation, const FileName& name, os::Result cause) {
  FileStatus status;
  status.code = cause.status;
  FileFailure& failure = status.failure;
  failure.operation = operation;
  failure.givenPath = name.given;
  failure.givenOrigin = name.givenOrigin;
  failure.hostPlace = std::move(cause.hostPlace);
  if (failure.hostPlace.empty()) failure.hostPlace = name.host;
  // A name with a zero byte has no place on any host: the host's look-up would name the part
  // before it.
  if (failure.hostPlace.empty() && !name.given.empty() && !holdsZeroByte(name.given))
    failure.hostPlace = os::fileSystem().hostPlaceOf(hostPathOf(name));
  failure.caseTwins = cause.caseTwins;
  failure.refusedLink = cause.refusedLink;
  failure.reason = cause.reason.empty() ? reasonForCode(cause.status) : std::move(cause.reason);
  return status;
}

// The words for a path refused because of a zero byte in it.
constexpr const char* kZeroByteReason = "a zero byte in the name, which names no file";

// `operation` tried on a file that is not open (for it): `code` (103, 104 or 105), and why the
// file's last open failed, when it did.
FileStatus notOpen(FileOperation operation, const FileName& name, IoStatus code) {
  std::string reason = reasonForCode(code);
  if (!name.openRefusal.empty()) reason += "; opening it failed: " + name.openRefusal;
  return failed(operation, name, os::Result::failure(code, std::move(reason)));
}

// The outcome of `operation` on `name`: success, or its failure.
FileStatus outcome(FileOperation operation, const FileName& name, os::Result result) {
  if (result.ok()) return {};
  return failed(operation, name, std::move(result));
}

// The failed open of `name` for `operation`: the failure is kept with the name, for what is
// later tried on the file.
FileStatus refuseOpen(FileOperation operation, FileName& name, os::Result cause) {
  FileStatus status = failed(operation, name, std::move(cause));
  name.openRefusal = status.failure.reason;
  return status;
}

// Opens `name` for `operation` by `open`, the host's call that takes the path in the host's
// text and gives the handle.
template <typename Open>
FileStatus openHandle(FileOperation operation, FileName& name, std::intptr_t& handle,
                      std::function<void()> forget, Open open) {
  // Every host's own call ends a name at its first zero byte and would open the file that
  // the part before it names: a directory, or another file of the board. A name holding one
  // names no file at all, on every host.
  if (holdsZeroByte(name.given))
    return refuseOpen(operation, name,
                      os::Result::failure(dosError::kPathNotFound, kZeroByteReason));
  os::FileHandle file = os::kNoFile;
  os::Result result = open(hostPathOf(name), file);
  if (!result.ok()) return refuseOpen(operation, name, std::move(result));
  name.host = std::move(result.hostPlace);
  name.openRefusal.clear();
  openHandles[file] = std::move(forget);
  handle = file;
  return {};
}

// Opens `name` for `operation` in `mode`.
FileStatus openHandle(FileOperation operation, FileName& name, os::OpenMode mode,
                      os::Creation creation, std::intptr_t& handle, std::function<void()> forget) {
  return openHandle(operation, name, handle, std::move(forget),
                    [mode, creation](const std::string& path, os::FileHandle& file) {
                      return os::fileSystem().openFile(path, mode, creation, file);
                    });
}

// A new name for a file object about to be opened on `path`: nothing is known of it yet.
FileName freshName(GivenPath path) {
  return FileName{std::string(path.bytes), path.origin, {}, {}};
}

os::Result closeHandle(std::intptr_t& handle) {
  const os::FileHandle file = handle;
  openHandles.erase(file);
  handle = os::kNoFile;
  return os::fileSystem().closeFile(file);
}

// Reads exactly `bytes` at `offset`; fewer is error 100.
os::Result readFully(std::intptr_t handle, std::uint64_t offset, void* buffer, std::size_t bytes) {
  std::size_t got = 0;
  os::Result result = os::fileSystem().readAt(handle, offset, buffer, bytes, got);
  if (!result.ok() || got == bytes) return result;
  return os::Result::failure(dosError::kReadPastEnd);
}

// Text files are not opened in `fileOpenMode`: the configuration and the log stay open to
// every other program. The one text file written is ERRORS.LOG, in a folder others may write:
// a link in its place is followed only when it is trusted.
constexpr os::OpenMode kTextReading{os::Access::kRead, os::Sharing::kDenyNone};
constexpr os::OpenMode kTextWriting{os::Access::kReadWrite, os::Sharing::kDenyNone, FileKinds::kAny,
                                    LastLink::kFollowTrusted};
// A log that only grows is read at its end as well, for its last byte. It, and a list this run
// makes, may hold private mail's senders and subjects: never written through a link, and made
// for its owner's eyes alone.
constexpr os::OpenMode kLogWriting{os::Access::kReadWrite, os::Sharing::kDenyNone,
                                   FileKinds::kRegularOnly, LastLink::kRefuse, true};

// Where the old text of a log ends: at a Ctrl-Z among its last 128 bytes, as DOS programs
// take a text file (ERRORS.LOG), or at the file's end, every byte kept (DELETED.LOG).
enum class OldTextEnd { kAtCtrlZ, kAtFileEnd };
constexpr std::uint64_t kCtrlZReach = 128;

// Under the lock: where the old text ends, then `text` in one write after it, on a line of its
// own; a write that fails part-way is cut back.
FileStatus appendAtEnd(std::intptr_t handle, const FileName& name, std::string_view text,
                       OldTextEnd oldEnd) {
  os::FileSystem& files = os::fileSystem();
  std::uint64_t end = 0;
  if (os::Result sized = files.fileSize(handle, end); !sized.ok())
    return failed(FileOperation::kSize, name, std::move(sized));
  // The old text's last bytes: as far back as a Ctrl-Z may end it, or its last byte alone.
  const std::uint64_t reach = oldEnd == OldTextEnd::kAtCtrlZ ? kCtrlZReach : 1;
  const std::uint64_t from = end > reach ? end - reach : 0;
  std::string tail(static_cast<std::size_t>(end - from), '\0');
  if (!tail.empty()) {
    if (os::Result read = readFully(handle, from, tail.data(), tail.size()); !read.ok())
      return failed(FileOperation::kRead, name, std::move(read));
  }
  if (const std::size_t mark = tail.find('\x1A');
      oldEnd == OldTextEnd::kAtCtrlZ && mark != std::string::npos) {
    const std::uint64_t cut = from + mark;
    if (os::Result cutResult = files.truncateFile(handle, cut); !cutResult.ok())
      return failed(FileOperation::kCut, name, std::move(cutResult));
    end = cut;
    tail.resize(mark);
    // Cut at the first byte looked at: the byte before it is the last one now.
    if (tail.empty() && end > 0) {
      tail.resize(1);
      if (os::Result read = readFully(handle, end - 1, tail.data(), 1); !read.ok())
        return failed(FileOperation::kRead, name, std::move(read));
    }
  }
  // A last line without its line end (cut by hand, torn by a full disk under an older
  // program) is ended first: the new text never runs on from it.
  std::string piece;
  if (!tail.empty() && tail.back() != '\n') piece = "\r\n";
  piece += text;
  if (os::Result written = files.writeAt(handle, end, piece.data(), piece.size()); !written.ok()) {
    // Whatever part of it reached the file goes again; the write's failure is the outcome.
    std::uint64_t now = 0;
    if (files.fileSize(handle, now).ok() && now > end) (void)files.truncateFile(handle, end);
    return failed(FileOperation::kWrite, name, std::move(written));
  }
  return {};
}

// The one append of both logs: `text` at the end of the file on `handle`, under an exclusive
// lock that other runs appending at the same moment wait for.
FileStatus appendToLog(std::intptr_t handle, const FileName& name, std::string_view text,
                       OldTextEnd oldEnd) {
  os::FileSystem& files = os::fileSystem();
  if (os::Result locked = files.lockFile(handle); !locked.ok())
    return failed(FileOperation::kLock, name, std::move(locked));
  FileStatus status = appendAtEnd(handle, name, text, oldEnd);
  // Closing lets go of the lock too: a failure here harms nothing written.
  (void)files.unlockFile(handle);
  return status;
}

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
}

FileStatus DataFile::open(GivenPath path, std::size_t recordSize, FileAccess access,
                          FileKinds kinds, LastLink lastLink) {
  // Opening again drops the file held before, as DOS does.
  if (isOpen()) (void)closeHandle(handle_);
  name_ = freshName(path);
  recordSize_ = recordSize == 0 ? 1 : recordSize;
  position_ = 0;
  // Reading only keeps the sharing bits of the open mode.
  const std::uint8_t code = access == FileAccess::kReadOnly
                                ? static_cast<std::uint8_t>(fileOpenMode & ~7u)
                                : fileOpenMode;
  std::optional<os::OpenMode> mode = os::decodeOpenMode(code);
  if (!mode)
    return refuseOpen(FileOperation::kOpen, name_, os::Result::failure(dosError::kBadAccessCode));
  mode->kinds = kinds;
  mode->lastLink = lastLink;
  return openHandle(FileOperation::kOpen, name_, *mode, os::Creation::kOpenExisting, handle_,
                    [this] { handle_ = -1; });
}

FileStatus DataFile::close() {
  if (!isOpen()) return notOpen(FileOperation::kClose, name_, dosError::kNotOpen);
  return outcome(FileOperation::kClose, name_, closeHandle(handle_));
}

FileStatus DataFile::seek(std::uint32_t record) {
  if (!isOpen()) return notOpen(FileOperation::kSeek, name_, dosError::kNotOpen);
  position_ = record;
  return {};
}

FileStatus DataFile::read(void* buffer, std::size_t records) {
  if (!isOpen()) return notOpen(FileOperation::kRead, name_, dosError::kNotOpen);
  os::Result result = readFully(handle_, position_ * recordSize_, buffer, records * recordSize_);
  if (result.ok()) position_ += records;
  return outcome(FileOperation::kRead, name_, std::move(result));
}

FileStatus DataFile::readIfThere(void* buffer, bool& there) {
  there = false;
  if (!isOpen()) return notOpen(FileOperation::kRead, name_, dosError::kNotOpen);
  std::size_t got = 0;
  os::Result result =
      os::fileSystem().readAt(handle_, position_ * recordSize_, buffer, recordSize_, got);
  if (!result.ok()) return failed(FileOperation::kRead, name_, std::move(result));
  there = got == recordSize_;
  if (there) ++position_;
  return {};
}

FileStatus DataFile::write(const void* buffer, std::size_t records) {
  if (!isOpen()) return notOpen(FileOperation::kWrite, name_, dosError::kNotOpen);
  os::Result result =
      os::fileSystem().writeAt(handle_, position_ * recordSize_, buffer, records * recordSize_);
  if (result.ok()) position_ += records;
  return outcome(FileOperation::kWrite, name_, std::move(result));
}

FileStatus DataFile::size(std::uint64_t& records) {
  if (!isOpen()) return notOpen(FileOperation::kSize, name_, dosError::kNotOpen);
  std::uint64_t bytes = 0;
  os::Result result = os::fileSystem().fileSize(handle_, bytes);
  if (!result.ok()) return failed(FileOperation::kSize, name_, std::move(result));
  records = bytes / recordSize_;
  return {};
}

FileStatus DataFile::pathStillNamesIt(bool& named, const FileIdentity* noted) {
  named = false;
  if (!isOpen()) return notOpen(FileOperation::kIdentify, name_, dosError::kNotOpen);
  os::FileIdentity held, now;
  os::Result result = os::fileSystem().identifyFile(handle_, held);
  if (!result.ok()) return failed(FileOperation::kIdentify, name_, std::move(result));
  result = os::fileSystem().identifyPath(hostPathOf(name_), now);
  // No file there is an answer, not a failure: the file was removed or renamed away.
  if (result == dosError::kFileNotFound || result == dosError::kPathNotFound) return {};
  if (!result.ok()) return failed(FileOperation::kIdentify, name_, std::move(result));
  named = held == now && (noted == nullptr || held == *noted);
  return {};
}

FileStatus DataFile::identity(FileIdentity& identity) {
  if (!isOpen()) return notOpen(FileOperation::kIdentify, name_, dosError::kNotOpen);
  return outcome(FileOperation::kIdentify, name_, os::fileSystem().identifyFile(handle_, identity));
}

FileStatus identifyPath(GivenPath path, FileIdentity& identity) {
  const FileName name = freshName(path);
  if (holdsZeroByte(name.given))
    return failed(FileOperation::kIdentify, name,
                  os::Result::failure(dosError::kPathNotFound, kZeroByteReason));
  return outcome(FileOperation::kIdentify, name,
                 os::fileSystem().identifyPath(hostPathOf(name), identity));
}

FileStatus DataFile::readAt(std::uint64_t byteOffset, void* buffer, std::size_t bytes) {
  if (!isOpen()) return notOpen(FileOperation::kRead, name_, dosError::kNotOpen);
  return outcome(FileOperation::kRead, name_, readFully(handle_, byteOffset, buffer, bytes));
}

FileStatus DataFile::readUpTo(std::uint64_t byteOffset, void* buffer, std::size_t bytes,
                              std::size_t& got) {
  got = 0;
  if (!isOpen()) return notOpen(FileOperation::kRead, name_, dosError::kNotOpen);
  os::Result result = os::fileSystem().readAt(handle_, byteOffset, buffer, bytes, got);
  if (got > 0 || bytes == 0) return {};  // a failure after that: the next read's
  if (result.ok()) result = os::Result::failure(dosError::kReadPastEnd);
  return failed(FileOperation::kRead, name_, std::move(result));
}

FileStatus DataFile::writeAt(std::uint64_t byteOffset, const void* buffer, std::size_t bytes) {
  if (!isOpen()) return notOpen(FileOperation::kWrite, name_, dosError::kNotOpen);
  return outcome(FileOperation::kWrite, name_,
                 os::fileSystem().writeAt(handle_, byteOffset, buffer, bytes));
}

std::string DataFile::hostPath() const {
  return name_.host.empty() ? os::fileSystem().hostPlaceOf(hostPathOf(name_)) : name_.host;
}

// ---- TextFile ----

TextFile::~TextFile() {
  // A file object that goes away closes its file; nobody is left to hear how that went.
  if (isOpen()) (void)closeHandle(handle_);
}

std::function<void()> TextFile::forgetter() {
  return [this] {
    handle_ = -1;
    mode_ = Mode::kClosed;
  };
}

FileStatus TextFile::openRead(GivenPath path, std::uint64_t mostBytes, Utf16 utf16) {
  // Opening again drops the file held before, as DOS does.
  if (isOpen()) (void)closeHandle(handle_);
  name_ = freshName(path);
  buffer_.clear();
  bufferPos_ = 0;
  offset_ = 0;
  atEnd_ = false;
  readLimit_ = mostBytes;
  passedLimit_ = false;
  utf16Wanted_ = utf16 == Utf16::kAsUtf8;
  utf16_ = false;
  FileStatus status = openHandle(FileOperation::kOpen, name_, kTextReading,
                                 os::Creation::kOpenExisting, handle_, forgetter());
  mode_ = status.failed() ? Mode::kClosed : Mode::kInput;
  return status;
}

bool TextFile::isStandardInput() const {
  return isOpen() && os::hostFileSystem().isStandardInput(handle_);
}

FileStatus TextFile::openForWriting(GivenPath path, FileOperation operation,
                                    os::Creation creation) {
  // Opening again drops the file held before, as DOS does.
  if (isOpen()) (void)closeHandle(handle_);
  name_ = freshName(path);
  kept_.clear();
  // Read as well as written: the flush looks at the last bytes.
  FileStatus status = openHandle(operation, name_, kTextWriting, creation, handle_, forgetter());
  mode_ = status.failed() ? Mode::kClosed : Mode::kOutput;
  return status;
}

FileStatus TextFile::openAppend(GivenPath path, Missing missing) {
  if (missing == Missing::kCreate)
    return openForWriting(path, FileOperation::kCreate, os::Creation::kOpenOrCreate);
  return openForWriting(path, FileOperation::kOpen, os::Creation::kOpenExisting);
}

FileStatus TextFile::create(GivenPath path) {
  return openForWriting(path, FileOperation::kCreate, os::Creation::kCreateEmpty);
}

FileStatus TextFile::close() {
  if (!isOpen()) return notOpen(FileOperation::kClose, name_, dosError::kNotOpen);
  FileStatus flushed = mode_ == Mode::kOutput ? flush() : FileStatus{};
  mode_ = Mode::kClosed;
  kept_.clear();
  FileStatus closed = outcome(FileOperation::kClose, name_, closeHandle(handle_));
  return flushed.failed() ? flushed : closed;
}

FileStatus TextFile::fill() {
  char chunk[4096];
  std::size_t got = 0;
  // Nothing past the limit is taken: at the limit one byte is asked for only to tell whether
  // the file goes on.
  const bool atLimit = offset_ >= readLimit_;
  const std::size_t wanted =
      atLimit
          ? 1
          : static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, readLimit_ - offset_));
  if (os::Result result = os::fileSystem().readAt(handle_, offset_, chunk, wanted, got);
      !result.ok())
    return failed(FileOperation::kRead, name_, std::move(result));
  if (atLimit) {
    passedLimit_ = got > 0;
    atEnd_ = true;
    return {};
  }
  const bool first = offset_ == 0;
  if (got == 0) atEnd_ = true;
  offset_ += got;
  buffer_.erase(0, bufferPos_);
  bufferPos_ = 0;
  buffer_.append(chunk, got);
  if (first && utf16Wanted_ && buffer_.size() >= 2 &&
      (buffer_.starts_with("\xFF\xFE") || buffer_.starts_with("\xFE\xFF")))
    return readUtf16();
  return {};
}

namespace {

// UTF-16 text after its byte order mark, in UTF-8.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  const auto unit = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  while (at + 1 < bytes.size()) {
    const char32_t first = unit(at);
    at += 2;
    if (first >= 0xD800 && first < 0xDC00 && at + 1 < bytes.size()) {
      const char32_t second = unit(at);
      if (second >= 0xDC00 && second < 0xE000) {
        at += 2;
        appendUtf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
        continue;
      }
    }
    appendUtf8(out, first);  // a lone surrogate too, as its three bytes
  }
  if (at < bytes.size()) appendUtf8(out, 0xDC00);  // a last odd byte: half a character
  return out;
}

}  // namespace

FileStatus TextFile::readUtf16() {
  // The whole text up to the limit, then converted at once: a character's two or four bytes
  // may lie across two reads, and a line end or a Ctrl-Z byte may be half of one.
  const bool bigEndian = buffer_[0] == '\xFE';
  std::string raw = buffer_.substr(2);
  while (!atEnd_) {
    buffer_.clear();
    bufferPos_ = 0;
    if (FileStatus status = fill(); status.failed()) return status;
    raw += buffer_;
  }
  utf16_ = true;
  buffer_ = utf16ToUtf8(raw, bigEndian);
  bufferPos_ = 0;
  return {};
}

// The next byte of the buffer, or -1 at its end or at a Ctrl-Z. readLine fills it first.
int TextFile::nextByte() {
  if (bufferPos_ >= buffer_.size()) return -1;
  unsigned char c = static_cast<unsigned char>(buffer_[bufferPos_]);
  if (c == 0x1A) return -1;  // Ctrl-Z: not consumed, so it ends every later read too
  ++bufferPos_;
  return c;
}

FileStatus TextFile::readLine(std::string& line, std::size_t capacity, bool* ended) {
  line.clear();
  if (mode_ != Mode::kInput)
    return notOpen(FileOperation::kRead, name_, dosError::kNotOpenForInput);
  // Only the file's real end (or a Ctrl-Z) ends the text: a failing read is that read's error.
  const auto refill = [this] {
    return bufferPos_ >= buffer_.size() && !atEnd_ ? fill() : FileStatus{};
  };
  bool any = false;
  for (;;) {
    if (FileStatus status = refill(); status.failed()) return status;
    int c = nextByte();
    if (c < 0) break;
    any = true;
    if (c == '\r') {
      if (FileStatus status = refill(); status.failed()) return status;
      if (bufferPos_ < buffer_.size() && buffer_[bufferPos_] == '\n') ++bufferPos_;
      break;
    }
    if (c == '\n') break;
    if (line.size() < capacity) line += static_cast<char>(c);
  }
  if (ended != nullptr) *ended = !any;
  return {};
}

FileStatus TextFile::writeLine(std::string_view text) {
  // A log that stayed closed fails here as "not open for output".
  if (mode_ != Mode::kOutput)
    return notOpen(FileOperation::kWrite, name_, dosError::kNotOpenForOutput);
  kept_ += text;
  kept_ += "\r\n";
  return {};
}

FileStatus TextFile::flush() {
  if (mode_ != Mode::kOutput)
    return notOpen(FileOperation::kFlush, name_, dosError::kNotOpenForOutput);
  if (kept_.empty()) return {};
  FileStatus status = appendToLog(handle_, name_, kept_, OldTextEnd::kAtCtrlZ);
  if (status.ok()) kept_.clear();
  return status;
}

// ---- AppendFile ----

AppendFile::~AppendFile() {
  // A file object that goes away closes its file; nobody is left to hear how that went.
  if (isOpen()) (void)closeHandle(handle_);
}

FileStatus AppendFile::open(GivenPath path) {
  if (isOpen()) (void)closeHandle(handle_);
  name_ = freshName(path);
  return openHandle(FileOperation::kOpen, name_, kLogWriting, os::Creation::kOpenOrCreate, handle_,
                    [this] { handle_ = -1; });
}

FileStatus AppendFile::close() {
  if (!isOpen()) return notOpen(FileOperation::kClose, name_, dosError::kNotOpen);
  return outcome(FileOperation::kClose, name_, closeHandle(handle_));
}

FileStatus AppendFile::append(std::string_view text) {
  if (!isOpen()) return notOpen(FileOperation::kWrite, name_, dosError::kNotOpenForOutput);
  if (FileStatus added = appendToLog(handle_, name_, text, OldTextEnd::kAtFileEnd); added.failed())
    return added;
  // Outside the lock: another run's line need not wait for this one to reach the disk.
  return outcome(FileOperation::kFlush, name_, os::fileSystem().syncToDisk(handle_));
}

// ---- NewFile ----

NewFile::~NewFile() {
  if (isOpen()) (void)closeHandle(handle_);
}

FileStatus NewFile::create(GivenPath path) {
  if (isOpen()) (void)closeHandle(handle_);
  name_ = freshName(path);
  end_ = 0;
  return openHandle(FileOperation::kCreate, name_, kLogWriting, os::Creation::kCreateNew, handle_,
                    [this] { handle_ = -1; });
}

FileStatus NewFile::close() {
  if (!isOpen()) return notOpen(FileOperation::kClose, name_, dosError::kNotOpen);
  return outcome(FileOperation::kClose, name_, closeHandle(handle_));
}

FileStatus NewFile::append(std::string_view text) {
  if (!isOpen()) return notOpen(FileOperation::kWrite, name_, dosError::kNotOpenForOutput);
  os::FileSystem& files = os::fileSystem();
  if (os::Result written = files.writeAt(handle_, end_, text.data(), text.size()); !written.ok()) {
    // Whatever part of it reached the file goes again; the write's failure is the outcome.
    std::uint64_t now = 0;
    if (files.fileSize(handle_, now).ok() && now > end_) (void)files.truncateFile(handle_, end_);
    return failed(FileOperation::kWrite, name_, std::move(written));
  }
  end_ += text.size();
  return {};
}

FileStatus NewFile::sync() {
  if (!isOpen()) return notOpen(FileOperation::kFlush, name_, dosError::kNotOpenForOutput);
  return outcome(FileOperation::kFlush, name_, os::fileSystem().syncToDisk(handle_));
}

}  // namespace postsift::platform
