// The host's clock, on either host: its waits add up to at least their lengths, and after a
// key the next wait lasts its whole length. (How close a real run keeps to its waits is the
// benchmark's business.)
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#ifdef _WIN32
#include "platform/host/windows/clock.h"
using HostClock = postsift::platform::windows::SystemClock;
#else
#include "platform/host/posix/clock.h"
using HostClock = postsift::platform::posix::SystemClock;
#endif

namespace postsift::platform {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST(SystemClock, WaitsLastAtLeastTheirLengthsInAll) {
  // The waits count from the clock's start, which is after this.
  const auto first = steady_clock::now();
  HostClock clock;
  unsigned asked = 0;
  for (unsigned length : {0u, 1u, 10u, 10u, 10u, 25u, 10u, 10u, 1u, 1u, 1u}) {
    clock.wait(length);
    asked += length;
    EXPECT_GE(steady_clock::now() - first, milliseconds(asked)) << length;
  }
  // A key read long after the last deadline: the wait after it is not skipped.
  std::this_thread::sleep_for(milliseconds(30));
  clock.countFromNow();
  const auto start = steady_clock::now();
  clock.wait(20);
  EXPECT_GE(steady_clock::now() - start, milliseconds(20));
}

}  // namespace
}  // namespace postsift::platform
