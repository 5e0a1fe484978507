// Files on a POSIX host. Sharing modes have no counterpart here: other processes are never
// kept out, which is what deny-none asks for and more than the other modes grant.
#include "platform/files/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include "platform/core/break_flag.h"
#include "platform/files/posix/dos_path.h"
#include "platform/files/posix/stream_file.h"

namespace postsift::platform::os {

namespace {

// `status`, for the cause `error`, in the system's words.
Result systemFailure(IoStatus status, int error) {
  return Result::failure(status, std::strerror(error));
}

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

IoStatus openFailureCode(int error, const std::string& path) {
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
    case EROFS:
      return dosError::kWriteProtected;
    case EEXIST:
      return dosError::kFileExists;
    default:
      return dosError::kAccessDenied;
  }
}

// The failure `error` of an open or a look-up of `host`, with where finding it stopped.
Result failureAt(const posix::ResolvedPath& host, int error) {
  return Result::failure(openFailureCode(error, host.path), std::strerror(error),
                         posix::describeHostPlace(host));
}

int openFlags(OpenMode mode, Creation creation) {
  // A FIFO opens at once, writer or none, and no terminal becomes ours.
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  switch (mode.access) {
    case Access::kRead:
      flags |= O_RDONLY;
      break;
    case Access::kWrite:
      flags |= O_WRONLY;
      break;
    case Access::kReadWrite:
      flags |= O_RDWR;
      break;
  }
  if (creation == Creation::kCreateEmpty) flags |= O_CREAT | O_TRUNC;
  if (creation == Creation::kOpenOrCreate) flags |= O_CREAT;
  // Never over an entry that is there, a link included.
  if (creation == Creation::kCreateNew) flags |= O_CREAT | O_EXCL;
  return flags;
}

// What the link at `path` names, as it is written in it.
std::string linkText(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
  if (length < 0) return "?";
  return std::string(target, static_cast<std::size_t>(length));
}

// As many links in a row as the kernel itself follows.
constexpr int kMostLinks = 40;

// Opens `path`, whose last component may be a link only when the user running the program or
// the owner of the folder that holds it made it: each link in turn is taken up held (O_PATH),
// so that the owner looked at and the target followed are those of one link, and its target is
// opened under the same rule.
int openThroughTrustedLinks(const std::string& path, int flags, mode_t created,
                            std::optional<Result>& refused) {
  std::string reached = path;
  for (int links = 0;; ++links) {
    const int fd = ::open(reached.c_str(), flags | O_NOFOLLOW, created);
    if (fd >= 0 || errno != ELOOP) return fd;
    const std::size_t slash = reached.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : reached.substr(0, slash);
    const std::string name = slash == std::string::npos ? reached : reached.substr(slash + 1);
    const int folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int linkFd =
        folderFd < 0 ? -1 : ::openat(folderFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat folderInfo {};
    struct stat linkInfo {};
    char target[PATH_MAX];
    ssize_t length = -1;
    if (linkFd >= 0 && ::fstat(linkFd, &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode) &&
        ::fstat(folderFd, &folderInfo) == 0)
      length = ::readlinkat(linkFd, "", target, sizeof target);
    if (linkFd >= 0) ::close(linkFd);
    if (folderFd >= 0) ::close(folderFd);
    // Not a link after all (a loop among the folders), or one too many.
    if (length < 0 || links >= kMostLinks) {
      errno = ELOOP;
      return -1;
    }
    const std::string text(target, static_cast<std::size_t>(length));
    if (linkInfo.st_uid != ::geteuid() && linkInfo.st_uid != folderInfo.st_uid) {
      refused = linkRefusal(
          "a symbolic link", text,
          " owned by another user (uid " + std::to_string(linkInfo.st_uid) + "), not followed");
      return -1;
    }
    reached = text.starts_with('/') ? text : folder + "/" + text;
  }
}

// Opens `path` with `flags`, a link as its last component taken as `lastLink` says; a link
// refused fills `refused`.
int openLastLink(const std::string& path, int flags, mode_t created, LastLink lastLink,
                 std::optional<Result>& refused) {
  switch (lastLink) {
    case LastLink::kFollow:
      return ::open(path.c_str(), flags, created);
    case LastLink::kFollowTrusted:
      return openThroughTrustedLinks(path, flags, created, refused);
    case LastLink::kRefuse:
      break;
  }
  const int fd = ::open(path.c_str(), flags | O_NOFOLLOW, created);
  if (fd < 0 && errno == ELOOP) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
      refused = linkRefusal("a symbolic link", linkText(path));
    errno = ELOOP;
  }
  return fd;
}

// A stream's failure: its system error, or that it went on past the most held of one.
Result streamFailure(int error) {
  if (error == posix::kStreamTooLong) {
    return Result::failure(dosError::kReadFault, "a pipe or device that goes on past " +
                                                     std::to_string(posix::kMostStreamBytes >> 20) +
                                                     " MiB");
  }
  return Result::failure(dosError::kReadFault, std::strerror(error));
}

IoStatus writeFailureCode(int error) {
  switch (error) {
    case EBADF:
      return dosError::kBadHandle;
    case EROFS:
      return dosError::kWriteProtected;
    default:
      return dosError::kWriteError;  // ENOSPC, EDQUOT, EFBIG, EIO
  }
}

// Writes all `bytes` from `in` by `write`, the system's write of `rest` bytes from `from`, `done`
// bytes in: a write the system cut short goes on with the rest. One that a signal interrupted
// is tried again, but for a break.
template <typename Write>
Result writeWhole(const void* in, std::size_t bytes, Write write) {
  const auto* from = static_cast<const char*>(in);
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t part = write(from + done, bytes - done, done);
    if (part < 0 && errno == EINTR && !breakRequested()) continue;
    if (part < 0) {
      const int error = errno;
      return systemFailure(writeFailureCode(error), error);
    }
    if (part == 0) return Result::failure(dosError::kWriteError);
    done += static_cast<std::size_t>(part);
  }
  return {};
}

}  // namespace

Result FileSystem::openFile(std::string_view path, OpenMode mode, Creation creation,
                            FileHandle& file) {
  file = kNoFile;
  const int flags = openFlags(mode, creation);
  const mode_t created = mode.ownerOnly ? 0600 : 0666;
  // Most opens find the file as written (a scan opens a text file for every message): they
  // take one call. A failed open goes through the name look-up, which then decides; so does
  // every open that may create, so that it takes a matching entry's name.
  int fd = -1;
  std::string found;  // the host path the look-up found, when it was needed
  std::optional<Result> refused;
  // A link refused is the answer: the entry is there, and it is no file to open.
  const auto refusal = [&](const std::string& at) {
    refused->hostPlace = posix::absoluteHostPath(at);
    return std::move(*refused);
  };
  if (creation == Creation::kOpenExisting) {
    const std::string asWritten = posix::hostSeparators(path);
    if (!asWritten.empty()) {
      fd = openLastLink(asWritten, flags, created, mode.lastLink, refused);
      if (refused) return refusal(asWritten);
    }
  }
  if (fd < 0) {
    const posix::ResolvedPath host = posix::resolveDosPath(path);
    if (host.status != dosError::kNone) return posix::caseTwinsFailure(host);
    fd = openLastLink(host.path, flags, created, mode.lastLink, refused);
    if (refused) return refusal(host.path);
    if (fd < 0) return failureAt(host, errno);
    found = posix::absoluteHostPath(host.path);
  }
  // What was opened. Opened for writing, a directory has already failed (EISDIR).
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return Result::failure(dosError::kAccessDenied, std::strerror(EISDIR), found);
  }
  if (!S_ISREG(info.st_mode)) {
    const bool pipe = S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
    if (mode.kinds == FileKinds::kRegularOnly || (mode.kinds == FileKinds::kNoDevice && !pipe)) {
      ::close(fd);
      return Result::failure(dosError::kAccessDenied,
                             pipe ? "a pipe, not a regular file" : "a device, not a regular file",
                             found);
    }
    // A pipe that we would both write and read never ends, and takes no write in place.
    if (mode.access != Access::kRead && pipe) {
      ::close(fd);
      return Result::failure(dosError::kAccessDenied,
                             "a pipe, not a file that can be changed in place", found);
    }
    // Reads wait for what comes (a device, a FIFO's writer); a break ends the wait. A pipe has
    // no positions: it is read as a stream, which waits for it itself (its open is ours alone).
    if (pipe) {
      posix::holdAsStream(fd);
    } else {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
  }
  file = fd;
  return Result{dosError::kNone, {}, found};
}

Result FileSystem::closeFile(FileHandle file) {
  posix::forgetStream(static_cast<int>(file));
  if (::close(static_cast<int>(file)) != 0 && errno != EINTR) {
    const int error = errno;
    return systemFailure(error == EBADF ? dosError::kBadHandle : dosError::kWriteError, error);
  }
  return {};
}

Result FileSystem::readAt(FileHandle file, std::uint64_t offset, void* buffer, std::size_t bytes,
                          std::size_t& got) {
  got = 0;
  if (posix::isStream(static_cast<int>(file))) {
    const int error = posix::streamReadAt(static_cast<int>(file), offset, buffer, bytes, got);
    if (error == 0) return {};
    return streamFailure(error);
  }
  auto* out = static_cast<char*>(buffer);
  while (got < bytes) {
    const ssize_t part =
        ::pread(static_cast<int>(file), out + got, bytes - got, static_cast<off_t>(offset + got));
    if (part < 0 && errno == EINTR && !breakRequested()) continue;
    if (part < 0) {
      const int error = errno;
      return systemFailure(error == EBADF ? dosError::kBadHandle : dosError::kReadPastEnd, error);
    }
    if (part == 0) break;
    got += static_cast<std::size_t>(part);
  }
  return {};
}

Result FileSystem::writeAt(FileHandle file, std::uint64_t offset, const void* buffer,
                           std::size_t bytes) {
  return writeWhole(buffer, bytes, [&](const char* from, std::size_t rest, std::size_t done) {
    return ::pwrite(static_cast<int>(file), from, rest, static_cast<off_t>(offset + done));
  });
}

Result FileSystem::fileSize(FileHandle file, std::uint64_t& bytes) {
  if (posix::isStream(static_cast<int>(file))) {
    const int error = posix::streamSize(static_cast<int>(file), bytes);
    if (error == 0) return {};
    return streamFailure(error);
  }
  struct stat info {};
  if (::fstat(static_cast<int>(file), &info) != 0)
    return systemFailure(dosError::kBadHandle, errno);
  bytes = static_cast<std::uint64_t>(info.st_size);
  return {};
}

Result FileSystem::truncateFile(FileHandle file, std::uint64_t length) {
  if (::ftruncate(static_cast<int>(file), static_cast<off_t>(length)) == 0) return {};
  const int error = errno;
  return systemFailure(error == EBADF ? dosError::kBadHandle : dosError::kAccessDenied, error);
}

Result FileSystem::syncToDisk(FileHandle file) {
  int result = 0;
  do {
    result = ::fsync(static_cast<int>(file));
  } while (result != 0 && errno == EINTR);
  if (result == 0) return {};
  const int error = errno;
  return systemFailure(writeFailureCode(error), error);
}

namespace {

// The whole file, as fcntl names it: from the start, to wherever the end is.
bool setWholeFileLock(FileHandle file, short type, int& error) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 0;
  if (::fcntl(static_cast<int>(file), F_SETLK, &range) == 0) return true;
  error = errno;
  return false;
}

FileIdentity identityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), 0, static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

Result FileSystem::tryLockFile(FileHandle file, bool& heldElsewhere) {
  heldElsewhere = false;
  int error = 0;
  if (setWholeFileLock(file, F_WRLCK, error)) return {};
  // A file system that keeps no locks: the entry goes on unguarded, as nothing else can be
  // done for it.
  if (error == ENOLCK || error == EOPNOTSUPP) return {};
  // A signal during the attempt is tried again too.
  heldElsewhere = error == EAGAIN || error == EACCES || error == EINTR;
  return systemFailure(error == EBADF ? dosError::kBadHandle : dosError::kAccessDenied, error);
}

Result FileSystem::unlockFile(FileHandle file) {
  int error = 0;
  if (setWholeFileLock(file, F_UNLCK, error) || error == ENOLCK || error == EOPNOTSUPP) return {};
  return systemFailure(error == EBADF ? dosError::kBadHandle : dosError::kAccessDenied, error);
}

Result FileSystem::identifyFile(FileHandle file, FileIdentity& identity) {
  struct stat info {};
  if (::fstat(static_cast<int>(file), &info) != 0)
    return systemFailure(dosError::kBadHandle, errno);
  identity = identityOf(info);
  return {};
}

bool FileSystem::isStandardInput(FileHandle file) {
  struct stat opened {};
  struct stat input {};
  return ::fstat(static_cast<int>(file), &opened) == 0 && ::fstat(STDIN_FILENO, &input) == 0 &&
         identityOf(opened) == identityOf(input);
}

Result FileSystem::identifyPath(std::string_view path, FileIdentity& identity) {
  // As an open finds it: as written first, then through the name look-up.
  struct stat info {};
  const std::string asWritten = posix::hostSeparators(path);
  if (!asWritten.empty() && ::stat(asWritten.c_str(), &info) == 0) {
    identity = identityOf(info);
    return {};
  }
  const posix::ResolvedPath host = posix::resolveDosPath(path);
  if (host.status != dosError::kNone) return posix::caseTwinsFailure(host);
  if (::stat(host.path.c_str(), &info) != 0) return failureAt(host, errno);
  identity = identityOf(info);
  return {};
}

bool FileSystem::entryExists(std::string_view path) {
  const posix::ResolvedPath host = posix::resolveDosPath(path);
  struct stat info {};
  return host.status == dosError::kNone && ::lstat(host.path.c_str(), &info) == 0;
}

std::string FileSystem::hostPathOf(GivenPath path) {
  return std::string(path.bytes);
}

std::string FileSystem::hostPlaceOf(std::string_view path) {
  return posix::absoluteHostPath(posix::hostSeparators(path));
}

}  // namespace postsift::platform::os
