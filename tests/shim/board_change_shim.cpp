// Loaded into the program under test (LD_PRELOAD), so that a test of the real binary can act
// between two of its system calls. Once, at a chosen moment of a deletion, it changes a base's
// header file as the running board would:
//
//   POSTSIFT_CHANGE_AT    journal: right after DELETED.LOG is forced to disk
//                         report: right before standard output gets "Deleting Message #"
//   POSTSIFT_CHANGE       pack (the first record taken out), cut (the last record cut off),
//                         rename (the same bytes in a new file renamed over the old) or link
//                         (a symbolic link to POSTSIFT_CHANGE_TARGET renamed over it, the
//                         board's file kept by a hard link as POSTSIFT_CHANGE_FILE.kept)
//   POSTSIFT_CHANGE_FILE  the header file
//
// And once, on the first write to the file whose path ends in POSTSIFT_FAULT_FILE, it plants
// what a host's write may do short of failing:
//
//   POSTSIFT_FAULT        short (half of the bytes written, as a signal or a full pipe leaves
//                         it) or eintr (interrupted before a byte is written)
//
// And every fsync of DELETED.LOG takes POSTSIFT_SLOW_SYNC_MS milliseconds more, signals or not,
// as on a slow share.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kRecord = 326;

bool busy = false;  // inside the change: its own calls pass straight through
bool changed = false;
bool planted = false;

std::string_view setting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

using WriteCall = ssize_t (*)(int, const void*, size_t);
using PwriteCall = ssize_t (*)(int, const void*, size_t, off_t);
using FsyncCall = int (*)(int);

WriteCall realWrite() {
  static WriteCall call = reinterpret_cast<WriteCall>(dlsym(RTLD_NEXT, "write"));
  return call;
}
PwriteCall realPwrite() {
  static PwriteCall call = reinterpret_cast<PwriteCall>(dlsym(RTLD_NEXT, "pwrite"));
  return call;
}
FsyncCall realFsync() {
  static FsyncCall call = reinterpret_cast<FsyncCall>(dlsym(RTLD_NEXT, "fsync"));
  return call;
}

std::vector<char> readAll(const std::string& path) {
  std::vector<char> bytes;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return bytes;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + got);
  ::close(fd);
  return bytes;
}

void writeAll(const std::string& path, const std::vector<char>& bytes, int flags) {
  const int fd = ::open(path.c_str(), O_WRONLY | flags, 0644);
  if (fd < 0) std::abort();
  if (realWrite()(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    std::abort();
  ::close(fd);
}

void changeBoard() {
  changed = true;
  busy = true;
  const std::string file(setting("POSTSIFT_CHANGE_FILE"));
  const std::string_view change = setting("POSTSIFT_CHANGE");
  std::vector<char> bytes = readAll(file);
  if (change == "pack") {
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(kRecord));
    writeAll(file, bytes, O_TRUNC);
  } else if (change == "cut") {
    if (::truncate(file.c_str(), static_cast<off_t>(bytes.size() - kRecord)) != 0) std::abort();
  } else if (change == "rename") {
    const std::string fresh = file + ".new";
    writeAll(fresh, bytes, O_CREAT | O_TRUNC);
    if (::rename(fresh.c_str(), file.c_str()) != 0) std::abort();
  } else if (change == "link") {
    const std::string kept = file + ".kept";
    const std::string fresh = file + ".new";
    const std::string target(setting("POSTSIFT_CHANGE_TARGET"));
    if (::link(file.c_str(), kept.c_str()) != 0) std::abort();
    if (::symlink(target.c_str(), fresh.c_str()) != 0) std::abort();
    if (::rename(fresh.c_str(), file.c_str()) != 0) std::abort();
  } else {
    std::abort();
  }
  busy = false;
}

bool pathEndsWith(int fd, std::string_view end) {
  if (end.empty()) return false;
  char path[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), path, sizeof path);
  return length > 0 && std::string_view(path, static_cast<std::size_t>(length)).ends_with(end);
}

// For the write that gets the planted fault: how many of its bytes to pass on, or none at all
// (interrupted).
std::optional<std::optional<std::size_t>> plantedFault(int fd, std::size_t bytes) {
  if (planted || busy || !pathEndsWith(fd, setting("POSTSIFT_FAULT_FILE"))) return std::nullopt;
  planted = true;
  if (setting("POSTSIFT_FAULT") == "eintr") return std::optional<std::size_t>();
  return std::optional<std::size_t>(bytes / 2);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t bytes) {
  if (!busy && !changed && fd == STDOUT_FILENO && setting("POSTSIFT_CHANGE_AT") == "report" &&
      std::string_view(static_cast<const char*>(buffer), bytes).find("Deleting Message #") !=
          std::string_view::npos) {
    changeBoard();
  }
  if (const auto fault = plantedFault(fd, bytes)) {
    if (!*fault) {
      errno = EINTR;
      return -1;
    }
    return realWrite()(fd, buffer, **fault);
  }
  return realWrite()(fd, buffer, bytes);
}

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t bytes, off_t offset) {
  if (const auto fault = plantedFault(fd, bytes)) {
    if (!*fault) {
      errno = EINTR;
      return -1;
    }
    return realPwrite()(fd, buffer, **fault, offset);
  }
  return realPwrite()(fd, buffer, bytes, offset);
}

extern "C" ssize_t pwrite64(int fd, const void* buffer, size_t bytes, off_t offset) {
  return pwrite(fd, buffer, bytes, offset);
}

namespace {

// Sleeps `milliseconds` through any signal.
void sleepThrough(long milliseconds) {
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace

extern "C" int fsync(int fd) {
  const int result = realFsync()(fd);
  if (const std::string_view slow = setting("POSTSIFT_SLOW_SYNC_MS");
      !slow.empty() && pathEndsWith(fd, "/DELETED.LOG")) {
    const int saved = errno;
    sleepThrough(std::atol(std::string(slow).c_str()));
    errno = saved;
  }
  if (!busy && !changed && setting("POSTSIFT_CHANGE_AT") == "journal" &&
      pathEndsWith(fd, "/DELETED.LOG"))
    changeBoard();
  return result;
}
