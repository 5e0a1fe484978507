#include "platform/files/posix/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/files/case_twins.h"

namespace postsift::platform::posix {

namespace {

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char foldCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

bool equalFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (foldCase(a[i]) != foldCase(b[i])) return false;
  }
  return true;
}

// A directory entry of any kind, a dangling link included.
bool entryExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The entries of `directory` that equal `name` without regard to case, in byte order.
std::vector<std::string> findFolded(const std::string& directory, std::string_view name) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view entryName(entry->d_name);
    if (entryName == "." || entryName == "..") continue;
    if (equalFolded(entryName, name)) names.emplace_back(entryName);
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::string hostSeparators(std::string_view path) {
  std::string host;
  host.reserve(path.size() + 1);
  std::size_t i = 0;
  if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':') {
    host.append(path.substr(0, 2));
    i = 2;
    if (i < path.size() && path[i] != '\\' && path[i] != '/') host += '/';
  }
  // One copy, its separators then turned in place: a scan opens a text file by this name for
  // every message.
  const std::size_t from = host.size();
  host.append(path.substr(i));
  std::replace(host.begin() + static_cast<std::ptrdiff_t>(from), host.end(), '\\', '/');
  return host;
}

ResolvedPath resolveDosPath(std::string_view path) {
  std::string host = hostSeparators(path);
  // The common case costs one look-up: the path is there as written.
  if (host.empty() || entryExists(host)) return {host};

  std::string resolved;
  std::size_t start = 0;
  if (host[0] == '/') {
    resolved = "/";
    start = 1;
  }
  // Below a component that is not there nothing can be found; the rest stays as written.
  bool searching = true;
  std::string stoppedAt, stoppedIn;
  while (start <= host.size()) {
    std::size_t end = host.find('/', start);
    const bool last = end == std::string::npos;
    if (last) end = host.size();
    std::string name = host.substr(start, end - start);
    if (searching && !name.empty() && name != "." && name != "..") {
      if (!entryExists(resolved + name)) {
        std::vector<std::string> found = findFolded(resolved.empty() ? "." : resolved, name);
        if (found.size() > 1) {
          return {"", last ? dosError::kFileNotFound : dosError::kPathNotFound, name, resolved,
                  std::move(found)};
        }
        if (found.size() == 1) {
          name = found.front();
        } else {
          searching = false;
          stoppedAt = name;
          stoppedIn = resolved;
        }
      }
    }
    resolved += name;
    if (!last) resolved += '/';
    start = end + 1;
  }
  return {resolved, dosError::kNone, stoppedAt, stoppedIn};
}

std::string absoluteHostPath(std::string_view hostPath) {
  if (!hostPath.empty() && hostPath[0] == '/') return std::string(hostPath);
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return std::string(hostPath);
  std::string path = buffer;
  if (!hostPath.empty()) {
    if (path != "/") path += '/';
    path += hostPath;
  }
  return path;
}

namespace {

// The host directory where finding `resolved` stopped, in full.
std::string stoppedInPlace(const ResolvedPath& resolved) {
  std::string directory = resolved.stoppedIn;
  if (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return absoluteHostPath(directory);
}

}  // namespace

os::Result caseTwinsFailure(const ResolvedPath& resolved) {
  return os::caseTwinsFailure(resolved.status, resolved.stoppedAt, stoppedInPlace(resolved),
                              resolved.caseTwins);
}

std::string describeHostPlace(const ResolvedPath& resolved) {
  if (resolved.stoppedAt.empty()) return absoluteHostPath(resolved.path);
  if (resolved.status != dosError::kNone) return caseTwinsFailure(resolved).hostPlace;
  const std::string directory = stoppedInPlace(resolved);
  const std::string name = "\"" + resolved.stoppedAt + "\"";
  std::string place = "no " + name + " in " + directory;
  // The usual cause of a missing first directory is a drive link that leads nowhere.
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(directory.c_str(), target, sizeof target - 1);
    if (length > 0) {
      place += ", a link to " + std::string(target, static_cast<std::size_t>(length)) +
               " that leads nowhere";
    }
  } else if (!S_ISDIR(info.st_mode)) {
    place += ", which is not a directory";
  }
  return place;
}

}  // namespace postsift::platform::posix
