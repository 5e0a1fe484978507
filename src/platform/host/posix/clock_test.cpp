// The POSIX clock: signals arriving during a wait do not cut it short, but for a break.
#include "platform/host/posix/clock.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "platform/core/break_flag.h"

namespace postsift::platform::posix {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST(SystemClock, SignalsDoNotCutAWaitShort) {
  struct sigaction action {
  }, previous{};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR2, &action, &previous), 0);  // no SA_RESTART

  // The wait counts from the clock's start, which is after this.
  const auto start = steady_clock::now();
  SystemClock clock;
  const pthread_t waiter = ::pthread_self();
  std::thread interrupter([waiter] {
    for (int i = 0; i < 10; ++i) {
      std::this_thread::sleep_for(milliseconds(5));
      ::pthread_kill(waiter, SIGUSR2);
    }
  });
  clock.wait(80);
  const auto waited = steady_clock::now() - start;
  interrupter.join();
  ::sigaction(SIGUSR2, &previous, nullptr);
  EXPECT_GE(waited, milliseconds(80));
}

// A break's signal ends the wait it comes in; the wait after the break's termination entry,
// begun with the break already asked for, lasts its length.
TEST(SystemClock, ABreakEndsTheWaitItComesInButNotTheWaitsAfterIt) {
  struct sigaction action {
  }, previous{};
  action.sa_handler = [](int) { requestBreak(); };
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR2, &action, &previous), 0);  // no SA_RESTART
  clearBreak();

  auto start = steady_clock::now();
  SystemClock clock;
  const pthread_t waiter = ::pthread_self();
  std::thread interrupter([waiter] {
    std::this_thread::sleep_for(milliseconds(50));
    ::pthread_kill(waiter, SIGUSR2);
  });
  clock.wait(5000);
  const auto broken = steady_clock::now() - start;
  interrupter.join();

  start = steady_clock::now();
  clock.wait(100);
  const auto after = steady_clock::now() - start;
  ::sigaction(SIGUSR2, &previous, nullptr);
  clearBreak();
  EXPECT_GE(broken, milliseconds(50));
  EXPECT_LT(broken, milliseconds(4000));
  EXPECT_GE(after, milliseconds(100));
}

}  // namespace
}  // namespace postsift::platform::posix
