// postsift with the time of its forced writes (fsync) taken: the same program and files, with a
// file system put between the file layer and the host's that passes every call on and times
// each forced write. On leaving it tells on standard error how many there were and how long
// they took in all, "syncs=N sync_ms=X", so that a measure of --delete can tell its work from
// the disk's.
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "platform/files/file_system.h"
#include "platform/host/host.h"
#include "run/command_options.h"
#include "run/run_driver.h"

namespace {

namespace os = postsift::platform::os;

// The host's own calls, but for the forced write, which is timed.
class TimedSyncs final : public os::FileSystem {
 public:
  os::Result syncToDisk(os::FileHandle file) override {
    const auto start = std::chrono::steady_clock::now();
    os::Result result = os::FileSystem::syncToDisk(file);
    spent_ += std::chrono::steady_clock::now() - start;
    ++syncs_;
    return result;
  }

  unsigned long syncs() const { return syncs_; }
  double milliseconds() const { return std::chrono::duration<double, std::milli>(spent_).count(); }

 private:
  unsigned long syncs_ = 0;
  std::chrono::steady_clock::duration spent_{};
};

}  // namespace

int main(int argc, char** argv) {
  // Lives to the process end: files may be closed as it ends.
  static TimedSyncs timed;
  os::replaceFileSystem(&timed);
  const int code =
      postsift::platform::hostMain(argc, argv, postsift::runProgram, nullptr, postsift::startPlan);
  if (::isatty(STDERR_FILENO) == 0)
    std::fprintf(stderr, "syncs=%lu sync_ms=%.3f\n", timed.syncs(), timed.milliseconds());
  return code;
}
