// The host system's files as the file layer uses them, one implementation per host: open with
// the access and sharing of the DOS open call, positioned reads and writes, size, truncation,
// close, and whether a directory entry is there. Paths are in the host's own text (hostPathOf),
// with backslashes and drive letters as the board writes them; each host finds them its own way.
// Every call that can fail returns a Result: the DOS error number of its outcome, taken from
// the real cause, with the system's words for a failure and where on the host it stopped, so
// that whoever reports the failure has its cause in hand and asks nothing later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/files/files.h"

namespace postsift::platform::os {

// The outcome of one host call. A new call that can fail returns one too, filling what it
// knows.
struct [[nodiscard]] Result {
  IoStatus status = dosError::kNone;
  // For a failure, the system's own words; empty: the words of `status` (a short read, a
  // fault planted by a test).
  std::string reason;
  // For a failure, where on the host it stopped (no "X" in /srv/bbs/C:); for an open that
  // worked, the path it found when that differs from the one asked for. Empty: the file's own
  // place.
  std::string hostPlace;
  // For a file not found: the name matched several entries that differ only in letter case,
  // and none is guessed at.
  bool caseTwins = false;
  // For an access denied: the last component is a link that the open does not follow.
  bool refusedLink = false;

  bool ok() const { return status == dosError::kNone; }
  static Result failure(IoStatus status, std::string reason = {}, std::string hostPlace = {}) {
    return Result{status, std::move(reason), std::move(hostPlace)};
  }
  friend bool operator==(const Result& result, IoStatus status) { return result.status == status; }
};

using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

enum class Access { kRead, kWrite, kReadWrite };
// What other openers of the same file may do while we hold it. Compatibility mode has no
// exact counterpart outside DOS; hosts admit other readers and writers for it.
enum class Sharing { kCompatibility, kDenyAll, kDenyWrite, kDenyRead, kDenyNone };
enum class Creation {
  kOpenExisting,
  kCreateEmpty,   // creates the file, or empties the one there
  kOpenOrCreate,  // opens the file, or creates it empty when there is none
  kCreateNew,     // creates the file; an entry of that name, of any kind, is error 80
};

struct OpenMode {
  Access access = Access::kReadWrite;
  Sharing sharing = Sharing::kCompatibility;
  FileKinds kinds = FileKinds::kAny;
  LastLink lastLink = LastLink::kFollow;
  // A file the open creates is readable and writable by its owner only (0600 on POSIX); one that
  // is there keeps its mode. Windows leaves it the folder's permissions.
  bool ownerOnly = false;
  friend bool operator==(const OpenMode&, const OpenMode&) = default;
};

// The refusal of a link that is a path's last component, by an open that does not follow it:
// access denied (5) with `refusedLink` set, in words that say what it is and where it points
// ("a symbolic link to /etc/passwd, not a regular file"). `target` is the host's text; `why`
// what keeps it from being followed.
Result linkRefusal(std::string_view kind, std::string_view target,
                   std::string_view why = ", not a regular file");

// The DOS open-mode code: bits 0-2 the access (0 read, 1 write, 2 both), bits 4-6 the sharing
// (0 compatibility, 1 deny all, 2 deny write, 3 deny read, 4 deny none), bit 7 the no-inherit
// flag (ignored). Any other code is none: DOS refuses it as error 12.
std::optional<OpenMode> decodeOpenMode(std::uint8_t code);

inline constexpr int kLockPatienceMilliseconds = 2000;

using FileIdentity = platform::FileIdentity;

// The host's files, declared once: the backend built for the host (posix/ or windows/)
// defines each call, and every open there goes through its openFile. A test can put its own
// between the file layer and the host's (replaceFileSystem): one derived from this, passing
// calls on or failing them.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The path that the calls below take for `path` as it was given: its bytes where the host's
  // names are bytes (POSIX); UTF-8 where they are Unicode (Windows), so that a path the board
  // stores (code page 437) becomes its characters and the host's own paths stay as they are.
  virtual std::string hostPathOf(GivenPath path);
  // Where `path` is on this host, for a failure report: the full path it names, in the host's
  // text (UTF-8). No disk access needed.
  virtual std::string hostPlaceOf(std::string_view path);
  // Opens `path`; `file` is kNoFile unless it succeeded. It never waits (a FIFO without a
  // writer opens at once) and takes no controlling terminal. A directory, and a file of a kind
  // that `mode.kinds` does not take, is access denied (5) with the words for what it is.
  virtual Result openFile(std::string_view path, OpenMode mode, Creation creation,
                          FileHandle& file);
  virtual Result closeFile(FileHandle file);
  // Reads up to `bytes` at `offset`; `got` is less only where the file ends.
  virtual Result readAt(FileHandle file, std::uint64_t offset, void* buffer, std::size_t bytes,
                        std::size_t& got);
  // Writes all `bytes` at `offset`, or fails (101 when the disk is full).
  virtual Result writeAt(FileHandle file, std::uint64_t offset, const void* buffer,
                         std::size_t bytes);
  virtual Result fileSize(FileHandle file, std::uint64_t& bytes);
  // Cuts the file to `length` bytes.
  virtual Result truncateFile(FileHandle file, std::uint64_t length);
  // Forces what was written to the disk (fsync; FlushFileBuffers).
  virtual Result syncToDisk(FileHandle file);
  // The identity of the open `file`.
  virtual Result identifyFile(FileHandle file, FileIdentity& identity);
  // The identity of the file that `path` names now, found as an open finds it; 2 or 3 when it
  // names none.
  virtual Result identifyPath(std::string_view path, FileIdentity& identity);
  // True when the open `file` is the very file standard input reads (`/dev/stdin` opened as a
  // file): the file layer asks the host's own (hostFileSystem), never one put in between.
  virtual bool isStandardInput(FileHandle file);
  // Takes an exclusive lock on the whole file, against every other process that asks for one,
  // waiting up to kLockPatienceMilliseconds for a holder to let go; then fails as access
  // denied (5). The wait is the same on every host: tryLockFile, again every millisecond.
  virtual Result lockFile(FileHandle file);
  // Lets go of the lock; closing the file does too.
  virtual Result unlockFile(FileHandle file);
  // True when a directory entry of any kind (file, directory, link, device) has this name.
  virtual bool entryExists(std::string_view path);

 private:
  // One attempt at the lock: `heldElsewhere` is set when another holder keeps it, and the
  // failure is then the one to give when the wait runs out.
  static Result tryLockFile(FileHandle file, bool& heldElsewhere);
};

// The host's own.
FileSystem& hostFileSystem();
// The one in use: the host's own unless replaced.
FileSystem& fileSystem();
// Puts `replacement` in use (nullptr: the host's own again) and returns the one it replaces.
// Never destroyed while files may still be closed: a replacement lives to the process end.
FileSystem* replaceFileSystem(FileSystem* replacement);

}  // namespace postsift::platform::os
