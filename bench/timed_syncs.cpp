// postsift with the time of its forced writes (fsync) taken: the same program and files, its
// host calls passed straight on through a file system put between the file layer and the
// host's, which times each forced write. On leaving it tells on standard error how many there
// were and how long they took in all, "syncs=N sync_ms=X", so that a measure of --delete can
// tell its work from the disk's.
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "platform/host.h"
#include "platform/os_file.h"
#include "run/command_options.h"
#include "run/run_driver.h"

namespace {

namespace os = postsift::platform::os;

class TimedSyncs final : public os::FileSystem {
 public:
  explicit TimedSyncs(os::FileSystem& host) : host_(host) {}
  std::string hostPlaceOf(std::string_view path) override { return host_.hostPlaceOf(path); }
  os::Result openFile(std::string_view path, os::OpenMode mode, os::Creation creation,
                      os::FileHandle& file) override {
    return host_.openFile(path, mode, creation, file);
  }
  os::Result closeFile(os::FileHandle file) override { return host_.closeFile(file); }
  os::Result readAt(os::FileHandle file, std::uint64_t offset, void* buffer, std::size_t bytes,
                    std::size_t& got) override {
    return host_.readAt(file, offset, buffer, bytes, got);
  }
  os::Result writeAt(os::FileHandle file, std::uint64_t offset, const void* buffer,
                     std::size_t bytes) override {
    return host_.writeAt(file, offset, buffer, bytes);
  }
  os::Result fileSize(os::FileHandle file, std::uint64_t& bytes) override {
    return host_.fileSize(file, bytes);
  }
  os::Result truncateFile(os::FileHandle file, std::uint64_t length) override {
    return host_.truncateFile(file, length);
  }
  os::Result syncToDisk(os::FileHandle file) override {
    const auto start = std::chrono::steady_clock::now();
    os::Result result = host_.syncToDisk(file);
    spent_ += std::chrono::steady_clock::now() - start;
    ++syncs_;
    return result;
  }
  os::Result identifyFile(os::FileHandle file, os::FileIdentity& identity) override {
    return host_.identifyFile(file, identity);
  }
  os::Result identifyPath(std::string_view path, os::FileIdentity& identity) override {
    return host_.identifyPath(path, identity);
  }
  os::Result lockFile(os::FileHandle file) override { return host_.lockFile(file); }
  os::Result unlockFile(os::FileHandle file) override { return host_.unlockFile(file); }
  bool entryExists(std::string_view path) override { return host_.entryExists(path); }

  unsigned long syncs() const { return syncs_; }
  double milliseconds() const { return std::chrono::duration<double, std::milli>(spent_).count(); }

 private:
  os::FileSystem& host_;
  unsigned long syncs_ = 0;
  std::chrono::steady_clock::duration spent_{};
};

}  // namespace

int main(int argc, char** argv) {
  // Lives to the process end: files may be closed as it ends.
  static TimedSyncs timed(os::fileSystem());
  os::replaceFileSystem(&timed);
  const int code =
      postsift::platform::hostMain(argc, argv, postsift::runProgram, nullptr, postsift::startPlan);
  if (::isatty(STDERR_FILENO) == 0)
    std::fprintf(stderr, "syncs=%lu sync_ms=%.3f\n", timed.syncs(), timed.milliseconds());
  return code;
}
