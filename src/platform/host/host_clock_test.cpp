// The host's clock, on either host: its waits add up, each at most what is carried short of
// its length. (How close a real run keeps to its waits is the benchmark's business.)
#include <gtest/gtest.h>

#include <chrono>

#include "platform/host/wait_deadlines.h"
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
  HostClock clock;
  const auto first = steady_clock::now();
  unsigned asked = 0;
  for (unsigned length : {0u, 1u, 10u, 10u, 10u, 25u, 10u, 10u, 1u, 1u, 1u}) {
    const auto start = steady_clock::now();
    clock.wait(length);
    asked += length;
    const auto end = steady_clock::now();
    EXPECT_GE(end - first, milliseconds(asked)) << length;
    EXPECT_GE(end - start, milliseconds(length) -
                               std::chrono::nanoseconds(WaitDeadlines::kMaxCarriedNanoseconds))
        << length;
  }
}

}  // namespace
}  // namespace postsift::platform
