// postsift with its waits recorded instead of slept: the same library, terminal and files as the
// real binary, so everything but the pauses costs what it costs there. The benchmark measures
// it, and the terminal tests run it. On leaving it tells on standard error how many waits it was
// asked for, how long they were in all, and its peak resident memory (Linux), which the parent
// cannot tell apart from its own image before the exec.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/host/host.h"
#include "platform/host/posix/clock.h"
#include "platform/process.h"
#include "run/command_options.h"
#include "run/run_driver.h"
#include "tools/fastclock.h"

namespace {

class RecordingClock : public postsift::platform::Clock {
 public:
  RecordingClock() {
    markWaits_ = std::getenv(postsift::fastclock::kMarkWaitsVariable) != nullptr;
    if (const char* hold = std::getenv(postsift::fastclock::kHoldFirstWaitVariable)) {
      hold_ = std::atoi(hold);
    }
    if (const char* length = std::getenv(postsift::fastclock::kHoldWaitLengthVariable)) {
      holdLength_ = static_cast<unsigned>(std::atol(length));
    }
  }

  void wait(unsigned milliseconds) override {
    ++waits_;
    waited_ += milliseconds;
    if (markWaits_) writeMark(postsift::fastclock::kWaitMark);
    if (hold_ >= 0 && (holdLength_ == 0 || milliseconds == holdLength_)) {
      awaitRelease(hold_, markWaits_);
      hold_ = -1;
    }
  }
  postsift::platform::Date today() override { return real_.today(); }
  postsift::platform::LocalTime localTime() override { return real_.localTime(); }

  unsigned long long waits() const { return waits_; }
  unsigned long long waited() const { return waited_; }

 private:
  static void writeMark(std::string_view mark) {
    while (!mark.empty()) {
      const ssize_t written = ::write(STDOUT_FILENO, mark.data(), mark.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;
      mark.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  // Reads `fd` to its end; a signal meanwhile is taken as it comes and the wait goes on. The
  // break signals are let in only while the poll waits, so that one taken is told of before
  // the next poll, never lost between the look at the flag and the poll.
  static void awaitRelease(int fd, bool tell) {
    sigset_t breaks;
    sigset_t outside;
    sigemptyset(&breaks);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&breaks, signal);
    ::sigprocmask(SIG_BLOCK, &breaks, &outside);
    if (tell) writeMark(postsift::fastclock::kHeldMark);
    bool breakTold = false;
    for (;;) {
      if (tell && !breakTold && postsift::platform::breakRequested()) {
        writeMark(postsift::fastclock::kBreakMark);
        breakTold = true;
      }
      struct pollfd watched = {fd, POLLIN, 0};
      const int ready = ::ppoll(&watched, 1, nullptr, &outside);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) break;
      char byte;
      const ssize_t count = ::read(fd, &byte, 1);
      if (count == 0 || (count < 0 && errno != EINTR)) break;
    }
    ::sigprocmask(SIG_SETMASK, &outside, nullptr);
    ::close(fd);
  }

  postsift::platform::posix::SystemClock real_;
  bool markWaits_ = false;
  int hold_ = -1;
  unsigned holdLength_ = 0;
  unsigned long long waits_ = 0;
  unsigned long long waited_ = 0;
};

// VmHWM of /proc/self/status, in KiB; -1 where there is none.
long peakResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  RecordingClock clock;
  const int code =
      postsift::platform::hostMain(argc, argv, postsift::runProgram, &clock, postsift::earlyEnd);
  // Not onto a terminal, where it would stand among what the program showed.
  if (::isatty(STDERR_FILENO) == 0)
    std::fprintf(stderr, "waits=%llu waited_ms=%llu peak_kib=%ld\n", clock.waits(), clock.waited(),
                 peakResidentKiB());
  return code;
}
