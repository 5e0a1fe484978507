// Files on a POSIX host. Sharing modes have no counterpart here: other processes are never
// kept out, which is what deny-none asks for and more than the other modes grant.
#include "platform/os_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_failure.h"
#include "platform/posix/dos_path.h"

namespace postsift::platform::os {

namespace {

// The system's words for `error`, with the failure of the operation in progress.
void noteSystemError(int error) {
  if (error != 0) noteFileFailure({}, std::strerror(error));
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
    case EROFS:
      return dosError::kWriteProtected;
    default:
      return dosError::kAccessDenied;
  }
}

int openFlags(OpenMode mode, Creation creation) {
  int flags = O_CLOEXEC;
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
  return flags;
}

IoStatus writeFailure(int error) {
  switch (error) {
    case EBADF:
      return dosError::kBadHandle;
    case EROFS:
      return dosError::kWriteProtected;
    default:
      return dosError::kWriteError;  // ENOSPC, EDQUOT, EFBIG, EIO
  }
}

}  // namespace

IoStatus openFile(std::string_view path, OpenMode mode, Creation creation, FileHandle& file) {
  file = kNoFile;
  const int flags = openFlags(mode, creation);
  // Most opens find the file as written (a scan opens a text file for every message): they
  // take one call. A failed open goes through the name look-up, which then decides; so does
  // every open that may create, so that it takes a matching entry's name.
  int fd = -1;
  if (creation == Creation::kOpenExisting) {
    const std::string asWritten = posix::hostSeparators(path);
    if (!asWritten.empty()) fd = ::open(asWritten.c_str(), flags, 0666);
  }
  if (fd < 0) {
    const posix::ResolvedPath host = posix::resolveDosPath(path);
    if (host.status != dosError::kNone) {
      noteFileFailure(posix::describeHostPlace(host),
                      "no guess between names that differ only in letter case");
      noteCaseTwins();
      return host.status;
    }
    fd = ::open(host.path.c_str(), flags, 0666);
    if (fd < 0) {
      const int error = errno;
      noteFileFailure(posix::describeHostPlace(host), std::strerror(error));
      return openFailure(error, host.path);
    }
    noteHostPath(posix::absoluteHostPath(host.path));
  }
  // Opened for writing, a directory has already failed (EISDIR).
  struct stat info {};
  if (mode.access == Access::kRead && (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))) {
    ::close(fd);
    noteSystemError(EISDIR);
    return dosError::kAccessDenied;
  }
  file = fd;
  return dosError::kNone;
}

IoStatus closeFile(FileHandle file) {
  if (::close(static_cast<int>(file)) != 0 && errno != EINTR) {
    const int error = errno;
    noteSystemError(error);
    return error == EBADF ? dosError::kBadHandle : dosError::kWriteError;
  }
  return dosError::kNone;
}

IoStatus readAt(FileHandle file, std::uint64_t offset, void* buffer, std::size_t bytes,
                std::size_t& got) {
  got = 0;
  auto* out = static_cast<char*>(buffer);
  while (got < bytes) {
    const ssize_t part =
        ::pread(static_cast<int>(file), out + got, bytes - got, static_cast<off_t>(offset + got));
    if (part < 0 && errno == EINTR) continue;
    if (part < 0) {
      const int error = errno;
      noteSystemError(error);
      return error == EBADF ? dosError::kBadHandle : dosError::kReadPastEnd;
    }
    if (part == 0) break;
    got += static_cast<std::size_t>(part);
  }
  return dosError::kNone;
}

IoStatus writeAt(FileHandle file, std::uint64_t offset, const void* buffer, std::size_t bytes) {
  const auto* in = static_cast<const char*>(buffer);
  std::size_t put = 0;
  while (put < bytes) {
    const ssize_t part =
        ::pwrite(static_cast<int>(file), in + put, bytes - put, static_cast<off_t>(offset + put));
    if (part < 0 && errno == EINTR) continue;
    if (part < 0) {
      const int error = errno;
      noteSystemError(error);
      return writeFailure(error);
    }
    if (part == 0) return dosError::kWriteError;
    put += static_cast<std::size_t>(part);
  }
  return dosError::kNone;
}

IoStatus fileSize(FileHandle file, std::uint64_t& bytes) {
  struct stat info {};
  if (::fstat(static_cast<int>(file), &info) != 0) {
    noteSystemError(errno);
    return dosError::kBadHandle;
  }
  bytes = static_cast<std::uint64_t>(info.st_size);
  return dosError::kNone;
}

IoStatus truncateFile(FileHandle file, std::uint64_t length) {
  if (::ftruncate(static_cast<int>(file), static_cast<off_t>(length)) == 0) return dosError::kNone;
  const int error = errno;
  noteSystemError(error);
  return error == EBADF ? dosError::kBadHandle : dosError::kAccessDenied;
}

bool entryExists(std::string_view path) {
  const posix::ResolvedPath host = posix::resolveDosPath(path);
  struct stat info {};
  return host.status == dosError::kNone && ::lstat(host.path.c_str(), &info) == 0;
}

std::string hostPlaceOf(std::string_view path) {
  return posix::absoluteHostPath(posix::hostSeparators(path));
}

IoStatus listDirectory(std::string_view directory, std::vector<std::string>& names) {
  names.clear();
  std::string host = directory.empty() ? std::string(".") : posix::hostSeparators(directory);
  DIR* listing = ::opendir(host.c_str());
  if (listing == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR) return dosError::kPathNotFound;
    return errno == EMFILE || errno == ENFILE ? dosError::kTooManyOpenFiles
                                              : dosError::kAccessDenied;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(listing);
  return dosError::kNone;
}

}  // namespace postsift::platform::os
