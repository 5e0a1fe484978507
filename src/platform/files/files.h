// Record, byte and text files with the DOS file layer's behaviour. Every operation returns
// a FileStatus: the DOS error number of its outcome (0 for success) and, for a failure, what
// failed and why. The caller must look at it: it decides whether a failure ends the run, and
// hands the failure on to the line that names it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/core/dos_errors.h"
#include "text/diagnostic_line.h"

namespace postsift::platform {

namespace os {
enum class Creation;  // file_system.h
}  // namespace os

enum class FileOperation {
  kOpen,
  kCreate,
  kRead,
  kWrite,
  kSeek,
  kSize,
  kFlush,
  kClose,
  kLock,
  kCut,
  kIdentify,  // does the file's path still name it?
};

// A failed file operation, for the line on standard error that names it: which operation, on
// which file as it was given, where that is on this host, and the system's own reason.
struct FileFailure {
  FileOperation operation = FileOperation::kOpen;
  std::string givenPath;  // as the configuration or the board gave it
  TextOrigin givenOrigin = TextOrigin::kHost;
  std::string hostPlace;  // the path on this host, or where finding it stopped
  std::string reason;     // the system's own words
  // Not found because the name matched several entries that differ only in letter case: it
  // is there, but which one is meant is not guessed.
  bool caseTwins = false;
  // Refused because its last component is a link the open would not follow (LastLink).
  bool refusedLink = false;
};

// The outcome of a file operation; `failure` is filled only for a failure.
struct [[nodiscard]] FileStatus {
  IoStatus code = dosError::kNone;
  FileFailure failure;

  bool ok() const { return code == dosError::kNone; }
  bool failed() const { return !ok(); }
  friend bool operator==(const FileStatus& status, IoStatus code) { return status.code == code; }
};

// The access-and-sharing code for opening record and byte files, in the layout of the DOS
// open call: bits 0-2 the access (0 read, 1 write, 2 read and write), bits 4-6 sharing.
// Process-wide, like the DOS run-time's; 2 when the process starts.
extern std::uint8_t fileOpenMode;
// The `fileOpenMode` in force when the program started, put back before each orderly exit.
extern std::uint8_t savedOpenMode;
// The mode of a run: read and write, others may read and write, so that the board may keep
// running.
inline constexpr std::uint8_t kShareDenyNoneReadWrite = 66;

// A path as the run was given it, and where its text came from: a failure report shows it by
// that origin. A bare string is a host path (an argument, a name of the program's own); a path
// that the board stores says so.
struct GivenPath {
  GivenPath(std::string_view path, TextOrigin from = TextOrigin::kHost)
      : bytes(path), origin(from) {}
  GivenPath(const std::string& path, TextOrigin from = TextOrigin::kHost)
      : bytes(path), origin(from) {}
  GivenPath(const char* path, TextOrigin from = TextOrigin::kHost) : bytes(path), origin(from) {}
  std::string_view bytes;
  TextOrigin origin;
};

// What an open asks for: the access of `fileOpenMode`, or reading only with its sharing bits.
enum class FileAccess { kOpenMode, kReadOnly };

// The kinds of file an open takes; a directory is never taken (access denied, 5).
enum class FileKinds {
  kAny,          // a device or a pipe as well: a read waits for what comes, a break ends it
  kNoDevice,     // a regular file or a pipe (lines cut out of a file with grep), no device
  kRegularOnly,  // a log: a device or a pipe would take its lines nowhere, or wait for a reader
};

// What an open does with a symbolic link that is its path's last component (on Windows, a
// symbolic-link or mount-point reparse point; any other reparse point is opened as the file).
// Links among the directories above it are always followed: a board's folder moved to another
// disk and linked back is the board's all the same.
enum class LastLink {
  kFollow,  // to the file it names
  // Never: access denied (5), with where it points. A file written in place (a header) or a
  // journal must be the very file its folder names.
  kRefuse,
  // Only a link made by the user running the program or by the owner of the folder that holds
  // it, as Linux's protected symlinks take a shared folder; a planted link is refused as
  // kRefuse refuses it. Windows tells no owner of a link: there it is kRefuse.
  kFollowTrusted,
};

// What tells a file from every other file of the host: its volume and its number there (the
// device and inode; the volume serial number and file ID). Names do not enter into it: a file
// renamed over another is another file, and a link leads to the file it names.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t fileHigh = 0;
  std::uint64_t fileLow = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What a file object knows of the file it names, for the failures of its operations. Kept
// after a failed open, so that what is later tried on it can say which file it is and why it
// is not open.
struct FileName {
  std::string given;  // as the configuration or the board gave it
  TextOrigin givenOrigin = TextOrigin::kHost;
  std::string host;         // where it was found on this host; empty: where `given` leads
  std::string openRefusal;  // why its last open failed; empty after one that worked
};

// A file of fixed-size records; a byte file is one with records of 1 byte.
class DataFile {
 public:
  DataFile() = default;
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;
  ~DataFile();

  // Opens an existing file of `kinds` in the current `fileOpenMode`, or for reading only with
  // its sharing, reached through a link as `lastLink` says; nothing is locked.
  FileStatus open(GivenPath path, std::size_t recordSize, FileAccess access = FileAccess::kOpenMode,
                  FileKinds kinds = FileKinds::kAny, LastLink lastLink = LastLink::kFollow);
  FileStatus close();
  bool isOpen() const { return handle_ >= 0; }

  // Positions are taken as unsigned 32-bit record numbers, as DOS takes them.
  FileStatus seek(std::uint32_t record);
  // Reads or writes exactly `records` records at the position and advances it;
  // fewer bytes than asked is error 100.
  FileStatus read(void* buffer, std::size_t records = 1);
  FileStatus write(const void* buffer, std::size_t records = 1);
  // Reads one record at the position as read does, but a file that now ends before the
  // record's end is no failure: `there` is then clear and the position stays.
  FileStatus readIfThere(void* buffer, bool& there);
  // Whole records in the file.
  FileStatus size(std::uint64_t& records);
  // Byte-addressed access that leaves the record position alone.
  FileStatus readAt(std::uint64_t byteOffset, void* buffer, std::size_t bytes);
  FileStatus writeAt(std::uint64_t byteOffset, const void* buffer, std::size_t bytes);
  // Reads up to `bytes` at `byteOffset`, fewer only where the file ends or fails after the
  // first byte (the next read there tells); `got` says how many. Nothing read is error 100.
  FileStatus readUpTo(std::uint64_t byteOffset, void* buffer, std::size_t bytes, std::size_t& got);
  // Where the file was last opened on this host.
  std::string hostPath() const;
  // `named` is set when the path the file was opened on still names the file held open: it is
  // clear when that path names no file now, or another one (a new file renamed over it). With
  // `noted`, the file held open must be that one too.
  FileStatus pathStillNamesIt(bool& named, const FileIdentity* noted = nullptr);
  // The identity of the file held open.
  FileStatus identity(FileIdentity& identity);

 private:
  std::intptr_t handle_ = -1;
  FileName name_;
  std::size_t recordSize_ = 1;
  std::uint64_t position_ = 0;  // in records
};

// A text file: lines end at CR (an LF after it belongs to the line end; a lone LF ends a
// line too), Ctrl-Z ends the text, reading past the end gives empty lines. Written, it is shared
// with other programs appending to it at the same time (the error log of runs that end
// together): lines are kept until the flush, which adds them at the file's end as one piece.
class TextFile {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();

  // Opens a file for reading. The text is taken only up to `mostBytes` bytes: it ends there,
  // and `passedReadLimit` tells that the file goes on, so that a file far larger than any text
  // it should hold (a device that never ends) is not read through.
  // With Utf16::kAsUtf8 a text saved as UTF-16 is read as UTF-8 (readAsUtf16 below); otherwise
  // every file is read as its bytes.
  enum class Utf16 { kAsBytes, kAsUtf8 };
  FileStatus openRead(GivenPath path,
                      std::uint64_t mostBytes = std::numeric_limits<std::uint64_t>::max(),
                      Utf16 utf16 = Utf16::kAsBytes);
  bool passedReadLimit() const { return passedLimit_; }
  // Opened with Utf16::kAsUtf8, a text that begins with a UTF-16 byte order mark (either byte
  // order) is read as UTF-8: the mark dropped, each UTF-16 character written in UTF-8, the
  // read limit counting the file's own bytes. A surrogate without its pair (or a last odd byte)
  // comes out as that surrogate's three bytes, kLoneSurrogateLead first, which no valid UTF-8
  // holds.
  bool readAsUtf16() const { return utf16_; }
  // The open file is the one standard input reads, which then holds no keys to read.
  bool isStandardInput() const;
  // Opens a file for writing at its end: an existing one, or with kCreateMissing one created
  // empty when there is none (one that another program made meanwhile is kept). A file written
  // is a log of a folder others may write: a link in its place is followed only when it is
  // trusted (LastLink::kFollowTrusted).
  enum class Missing { kFail, kCreate };
  FileStatus openAppend(GivenPath path, Missing missing = Missing::kFail);
  // Creates a new empty file (or empties an existing one).
  FileStatus create(GivenPath path);
  // Flushes what is kept (as flush()), then closes; the first failure is the outcome.
  FileStatus close();
  bool isOpen() const { return handle_ >= 0; }

  // Reads one line, keeping at most `capacity` characters and skipping the rest of the line.
  // `ended`, when given, is set when there was no line left: the text had ended before it.
  // A failing read is its error, never the end of the text.
  FileStatus readLine(std::string& line, std::size_t capacity, bool* ended = nullptr);
  // Writes `text` followed by CR LF: kept until the flush.
  FileStatus writeLine(std::string_view text);
  // What was kept goes in as a log's append does (AppendFile::append), but that a Ctrl-Z among
  // the file's last 128 bytes first cuts it at the first such byte: the old text ends there,
  // as DOS programs take it.
  FileStatus flush();

 private:
  enum class Mode { kClosed, kInput, kOutput };
  FileStatus fill();
  FileStatus readUtf16();
  FileStatus openForWriting(GivenPath path, FileOperation operation, os::Creation creation);
  std::function<void()> forgetter();
  int nextByte();

  std::intptr_t handle_ = -1;
  FileName name_;
  std::uint64_t offset_ = 0;  // where the next read goes
  Mode mode_ = Mode::kClosed;
  std::string kept_;  // written, not yet flushed
  std::string buffer_;
  std::size_t bufferPos_ = 0;
  bool atEnd_ = false;
  std::uint64_t readLimit_ = std::numeric_limits<std::uint64_t>::max();
  bool passedLimit_ = false;
  bool utf16Wanted_ = false;
  bool utf16_ = false;
};

inline constexpr unsigned char kLoneSurrogateLead = 0xED;

// A log that only grows, which other runs may append to at the same moment: a regular file
// (a device, a pipe or a directory is refused at once, access denied), opened deny none,
// created when missing. Each piece goes in under an exclusive lock on the file, waited for up
// to 2 seconds: at the file's end as it is then, in one write, after a CR LF when the file's
// last byte is not a line feed (a line torn by hand or by an older program), so that it stands
// on a line of its own. A write that fails part-way (a full disk) is cut back to the length the
// file had, under the lock, so that no torn piece is left, and fails. Every byte of the file
// is text: a Ctrl-Z in it is kept. A link in its place is refused (LastLink::kRefuse), and one
// it creates is its owner's alone to read and write: it may hold private mail's senders.
class AppendFile {
 public:
  AppendFile() = default;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile();

  FileStatus open(GivenPath path);
  FileStatus close();
  bool isOpen() const { return handle_ >= 0; }
  // Adds `text` as above, then forces it to the disk.
  FileStatus append(std::string_view text);

 private:
  std::intptr_t handle_ = -1;
  FileName name_;
};

// A file that this run makes and alone writes (a list it leaves for the sysop): created new,
// never over an entry that is there (error 80, whatever its kind, a link included), opened
// read-write, deny none, its owner's alone to read and write. Each piece goes in at its end in one
// write; a write that fails part-way is cut back, so that only whole pieces stay.
class NewFile {
 public:
  NewFile() = default;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile();

  FileStatus create(GivenPath path);
  FileStatus close();
  bool isOpen() const { return handle_ >= 0; }
  // Adds `text` at the end, or nothing of it.
  FileStatus append(std::string_view text);
  // Forces what was written to the disk.
  FileStatus sync();

 private:
  std::intptr_t handle_ = -1;
  FileName name_;
  std::uint64_t end_ = 0;
};

// True when a directory entry of any kind (file, directory, link, device) has this name.
// A name holding a zero byte has none.
bool fileExists(std::string_view name);

// The identity of the file that `path` names now, found as an open finds it (a link leads to
// its file); 2 or 3 when it names none.
FileStatus identifyPath(GivenPath path, FileIdentity& identity);

// True when `path` holds a zero byte: no file has such a name, and opening it is refused
// (error 3) before any host sees it.
bool holdsZeroByte(std::string_view path);

// Closes every file the run left open, as the end of a process does; returns how many were.
int closeLeftOpenFiles();
int openFileCount();

// Ends the program at once with run-time error `status.code`, the outcome of a failed file
// operation; the end of the run then names that failure on standard error. A break requested
// meanwhile ends it as the break instead.
[[noreturn]] void raiseFileError(const FileStatus& status,
                                 std::source_location where = std::source_location::current());
// Ends the program with the failure's number when `status` is a failure.
inline void ioCheck(const FileStatus& status,
                    std::source_location where = std::source_location::current()) {
  if (status.failed()) raiseFileError(status, where);
}

}  // namespace postsift::platform
