// The host clock: its waits add up, with signals arriving meanwhile. (How close a real run
// keeps to its waits is the benchmark's business.)
#include "platform/posix/clock.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "platform/wait_deadlines.h"

namespace postsift::platform::posix {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST(SystemClock, WaitsLastAtLeastTheirLengthsInAll) {
  SystemClock clock;
  const auto first = steady_clock::now();
  unsigned asked = 0;
  for (unsigned length : {0u, 1u, 10u, 10u, 10u, 25u, 10u, 10u}) {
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

TEST(SystemClock, SignalsDoNotCutAWaitShort) {
  struct sigaction action {
  }, previous{};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR2, &action, &previous), 0);  // no SA_RESTART

  SystemClock clock;
  const pthread_t waiter = ::pthread_self();
  std::thread interrupter([waiter] {
    for (int i = 0; i < 10; ++i) {
      std::this_thread::sleep_for(milliseconds(5));
      ::pthread_kill(waiter, SIGUSR2);
    }
  });
  const auto start = steady_clock::now();
  clock.wait(80);
  const auto waited = steady_clock::now() - start;
  interrupter.join();
  ::sigaction(SIGUSR2, &previous, nullptr);
  EXPECT_GE(waited, milliseconds(80));
}

}  // namespace
}  // namespace postsift::platform::posix
