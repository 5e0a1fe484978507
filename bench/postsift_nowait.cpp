// postsift with its waits recorded instead of slept, for the benchmark only: the same library,
// terminal and files as the real binary, so everything but the pauses costs what it costs
// there. On leaving it tells on standard error how many waits it was asked for, how long they
// were in all, and its peak resident memory (Linux), which the parent cannot tell apart from
// its own image before the exec.
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/host.h"
#include "platform/posix/clock.h"
#include "platform/process.h"
#include "run/run_driver.h"

namespace {

class RecordingClock : public postsift::platform::Clock {
 public:
  void wait(unsigned milliseconds) override {
    ++waits_;
    waited_ += milliseconds;
  }
  postsift::platform::Date today() override { return real_.today(); }

  unsigned long long waits() const { return waits_; }
  unsigned long long waited() const { return waited_; }

 private:
  postsift::platform::posix::SystemClock real_;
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
  const int code = postsift::platform::hostMain(argc, argv, postsift::runProgram, &clock);
  std::fprintf(stderr, "waits=%llu waited_ms=%llu peak_kib=%ld\n", clock.waits(), clock.waited(),
               peakResidentKiB());
  return code;
}
