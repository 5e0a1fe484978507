// The POSIX clock: signals arriving during a wait do not cut it short.
#include "platform/posix/clock.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <thread>

namespace postsift::platform::posix {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST(SystemClock, SignalsDoNotCutAWaitShort) {
  struct sigaction action {
  }, previous{};
  // An empty handler is enough to interrupt the sleep; without one, SIGUSR2 would by default end
  // the process.
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR2, &action, &previous), 0);  // no SA_RESTART

  SystemClock clock;
  const pthread_t waiter = ::pthread_self();
  std::thread interrupter([waiter] {
    // Ten signals at least 5 ms apart: the first ones fall well inside the 80 ms wait.
    for (int i = 0; i < 10; ++i) {
      std::this_thread::sleep_for(milliseconds(5));
      ::pthread_kill(waiter, SIGUSR2);
    }
  });
  const auto start = steady_clock::now();
  clock.wait(80);
  const auto waited = steady_clock::now() - start;
  // Joined before the old action is put back, so that no late signal meets it.
  interrupter.join();
  ::sigaction(SIGUSR2, &previous, nullptr);
  EXPECT_GE(waited, milliseconds(80));
}

}  // namespace
}  // namespace postsift::platform::posix
