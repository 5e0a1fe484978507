// The host system's files as the file layer uses them, one implementation per host: open with
// the access and sharing of the DOS open call, positioned reads and writes, size, truncation,
// close, and the names in a directory. Paths are the board's own: code page 437 bytes, with
// backslashes and drive letters; each host finds them its own way. Every call gives the DOS
// error number of its outcome, taken from the real cause, and notes the failure's host place
// and the system's words for it with the failure record (platform/file_failure.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_failure.h"
#include "platform/files.h"

namespace postsift::platform {}  // namespace postsift::platform

namespace postsift::platform::os {

using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

enum class Access { kRead, kWrite, kReadWrite };
// What other openers of the same file may do while we hold it. Compatibility mode has no
// exact counterpart outside DOS; hosts admit other readers and writers for it.
enum class Sharing { kCompatibility, kDenyAll, kDenyWrite, kDenyRead, kDenyNone };
enum class Creation {
  kOpenExisting,
  kCreateEmpty,  // creates the file, or empties the one there
};

struct OpenMode {
  Access access = Access::kReadWrite;
  Sharing sharing = Sharing::kCompatibility;
  friend bool operator==(const OpenMode&, const OpenMode&) = default;
};

// The DOS open-mode code: bits 0-2 the access (0 read, 1 write, 2 both), bits 4-6 the sharing
// (0 compatibility, 1 deny all, 2 deny write, 3 deny read, 4 deny none), bit 7 the no-inherit
// flag (ignored). Any other code is none: DOS refuses it as error 12.
std::optional<OpenMode> decodeOpenMode(std::uint8_t code);

// Opens `path`; `file` is kNoFile unless it succeeded. A directory is access denied (5).
[[nodiscard]] IoStatus openFile(std::string_view path, OpenMode mode, Creation creation,
                                FileHandle& file);
[[nodiscard]] IoStatus closeFile(FileHandle file);
// Reads up to `bytes` at `offset`; `got` is less only where the file ends.
[[nodiscard]] IoStatus readAt(FileHandle file, std::uint64_t offset, void* buffer,
                              std::size_t bytes, std::size_t& got);
// Writes all `bytes` at `offset`, or fails (101 when the disk is full).
[[nodiscard]] IoStatus writeAt(FileHandle file, std::uint64_t offset, const void* buffer,
                               std::size_t bytes);
[[nodiscard]] IoStatus fileSize(FileHandle file, std::uint64_t& bytes);
// Cuts the file to `length` bytes.
[[nodiscard]] IoStatus truncateFile(FileHandle file, std::uint64_t length);

// What tells a file from every other file of the host: its volume and its number there (the
// device and inode; the volume serial number and file ID). Names do not enter into it: a file
// renamed over another is another file.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t fileHigh = 0;
  std::uint64_t fileLow = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
// The identity of the open `file`.
[[nodiscard]] IoStatus identifyFile(FileHandle file, FileIdentity& identity);
// The identity of the file that `path` names now, found as an open finds it; 2 or 3 when it
// names none.
[[nodiscard]] IoStatus identifyPath(std::string_view path, FileIdentity& identity);

// True when a directory entry of any kind (file, directory, link, device) has this name.
bool entryExists(std::string_view path);
// The names of the entries of `directory` ("" for the current one), without "." and "..",
// as bytes. Where the host keeps names in Unicode, a character that code page 437 lacks reads
// as '?', so that the name matches none a board can store.
[[nodiscard]] IoStatus listDirectory(std::string_view directory, std::vector<std::string>& names);
// Where `path` is on this host, for a failure report: the full path it names. No disk access
// needed.
std::string hostPlaceOf(std::string_view path);

// The calls above as the file layer reaches them: one replaceable object, so that something
// can stand between the file layer and the host (a test that fails chosen operations).
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // A file-layer operation on the file object `file` starts (a fresh failure record); a
  // failure here ends the operation before anything is touched.
  [[nodiscard]] virtual IoStatus beginOperation(FileOperation operation, const void* file) = 0;
  virtual std::string hostPlaceOf(std::string_view path) = 0;
  [[nodiscard]] virtual IoStatus openFile(std::string_view path, OpenMode mode, Creation creation,
                                          FileHandle& file) = 0;
  [[nodiscard]] virtual IoStatus closeFile(FileHandle file) = 0;
  [[nodiscard]] virtual IoStatus readAt(FileHandle file, std::uint64_t offset, void* buffer,
                                        std::size_t bytes, std::size_t& got) = 0;
  [[nodiscard]] virtual IoStatus writeAt(FileHandle file, std::uint64_t offset, const void* buffer,
                                         std::size_t bytes) = 0;
  [[nodiscard]] virtual IoStatus fileSize(FileHandle file, std::uint64_t& bytes) = 0;
  [[nodiscard]] virtual IoStatus truncateFile(FileHandle file, std::uint64_t length) = 0;
  [[nodiscard]] virtual IoStatus identifyFile(FileHandle file, FileIdentity& identity) = 0;
  [[nodiscard]] virtual IoStatus identifyPath(std::string_view path, FileIdentity& identity) = 0;
  virtual bool entryExists(std::string_view path) = 0;
};

// The one in use: the host's own unless replaced.
FileSystem& fileSystem();
// Puts `replacement` in use (nullptr: the host's own again) and returns the one it replaces.
// Never destroyed while files may still be closed: a replacement lives to the process end.
FileSystem* replaceFileSystem(FileSystem* replacement);

}  // namespace postsift::platform::os
