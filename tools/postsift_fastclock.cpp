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

#include "platform/core/break_flag.h"
#include "platform/host/host.h"
#include "platform/host/posix/clock.h"
#include "platform/host/recording_clock.h"
#include "run/command_options.h"
#include "run/run_driver.h"
#include "tools/fastclock.h"

namespace {

void writeMark(std::string_view mark) {
  while (!mark.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, mark.data(), mark.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    mark.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Reads `fd` to its end; a signal meanwhile is taken as it comes and the wait goes on. The
// break signals are let in only while the poll waits, so that one taken is told of before the
// next poll, never lost between the look at the flag and the poll.
void awaitRelease(int fd, bool tell) {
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

// What the harness asked of the waits: a mark before each, and the first (of one length) held.
struct WaitOrders {
  bool markWaits = std::getenv(postsift::fastclock::kMarkWaitsVariable) != nullptr;
  int hold = -1;
  unsigned holdLength = 0;

  WaitOrders() {
    if (const char* held = std::getenv(postsift::fastclock::kHoldFirstWaitVariable)) {
      hold = std::atoi(held);
    }
    if (const char* length = std::getenv(postsift::fastclock::kHoldWaitLengthVariable)) {
      holdLength = static_cast<unsigned>(std::atol(length));
    }
  }

  void onWait(unsigned milliseconds) {
    if (markWaits) writeMark(postsift::fastclock::kWaitMark);
    if (hold >= 0 && (holdLength == 0 || milliseconds == holdLength)) {
      awaitRelease(hold, markWaits);
      hold = -1;
    }
  }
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
  postsift::platform::posix::SystemClock real;
  WaitOrders orders;
  postsift::platform::RecordingClock clock;
  clock.keepLengths = false;
  clock.calendar = &real;
  clock.onWait = [&orders](unsigned milliseconds) { orders.onWait(milliseconds); };
  const int code =
      postsift::platform::hostMain(argc, argv, postsift::runProgram, &clock, postsift::startPlan);
  // Not onto a terminal, where it would stand among what the program showed.
  if (::isatty(STDERR_FILENO) == 0)
    std::fprintf(stderr, "waits=%llu waited_ms=%llu peak_kib=%ld\n", clock.count(), clock.total(),
                 peakResidentKiB());
  return code;
}
