// Loaded into the program under test (LD_PRELOAD): changes a base's header file as the running
// board would, once, at a chosen moment of a deletion, so that a test of the real binary can act
// between two of its system calls.
//
//   POSTSIFT_CHANGE_AT    journal: right after DELETED.LOG is forced to disk
//                         report: right before standard output gets "Deleting Message #"
//   POSTSIFT_CHANGE       pack (the first record taken out), cut (the last record cut off) or
//                         rename (the same bytes in a new file renamed over the old)
//   POSTSIFT_CHANGE_FILE  the header file
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kRecord = 326;

bool busy = false;  // inside the change: its own calls pass straight through
bool done = false;

std::string_view setting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

using WriteCall = ssize_t (*)(int, const void*, size_t);
using FsyncCall = int (*)(int);

WriteCall realWrite() {
  static WriteCall call = reinterpret_cast<WriteCall>(dlsym(RTLD_NEXT, "write"));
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
  done = true;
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
  } else {
    std::abort();
  }
  busy = false;
}

bool namesJournal(int fd) {
  char path[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), path, sizeof path);
  return length > 0 &&
         std::string_view(path, static_cast<std::size_t>(length)).ends_with("/DELETED.LOG");
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t bytes) {
  if (!busy && !done && fd == STDOUT_FILENO && setting("POSTSIFT_CHANGE_AT") == "report" &&
      std::string_view(static_cast<const char*>(buffer), bytes).find("Deleting Message #") !=
          std::string_view::npos) {
    changeBoard();
  }
  return realWrite()(fd, buffer, bytes);
}

extern "C" int fsync(int fd) {
  const int result = realFsync()(fd);
  if (!busy && !done && setting("POSTSIFT_CHANGE_AT") == "journal" && namesJournal(fd))
    changeBoard();
  return result;
}
