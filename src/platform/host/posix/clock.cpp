#include "platform/host/posix/clock.h"

#include <time.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/core/break_flag.h"

namespace postsift::platform::posix {

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

std::int64_t monotonicNow() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

// Sleeps until `deadline` on the monotonic clock, whatever signals come meanwhile, but for a
// break asked for during the sleep: the run is to end now, not when the wait is over. A wait
// that begins after the break (the one after its termination entry) lasts its length.
void sleepUntil(std::int64_t deadline) {
  struct timespec at {};
  at.tv_sec = static_cast<time_t>(deadline / kNanosecondsPerSecond);
  at.tv_nsec = static_cast<long>(deadline % kNanosecondsPerSecond);
  const bool brokenBefore = breakRequested();
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    if (!brokenBefore && breakRequested()) return;
  }
}

}  // namespace

SystemClock::SystemClock() {
#if defined(__linux__)
  // The kernel may let a sleep run over by the thread's timer slack, 50 us by default: half a
  // per cent of each of the thousands of 10 ms waits of a scan.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
  deadlines_.countFrom(monotonicNow());
}

void SystemClock::wait(unsigned milliseconds) {
  const std::int64_t now = monotonicNow();
  const std::int64_t deadline = deadlines_.deadline(now, milliseconds);
  if (deadline == now) return;
  sleepUntil(deadline);
}

void SystemClock::countFromNow() {
  deadlines_.countFrom(monotonicNow());
}

std::int64_t SystemClock::steadyMilliseconds() {
  return monotonicNow() / 1'000'000;
}

Date SystemClock::today() {
  return localTime().date;
}

LocalTime SystemClock::localTime() {
  struct timespec precise {};
  ::clock_gettime(CLOCK_REALTIME, &precise);
  const std::time_t now = precise.tv_sec;
  struct tm local {};
  ::localtime_r(&now, &local);
  return LocalTime{
      Date{static_cast<std::uint16_t>(local.tm_mon + 1), static_cast<std::uint16_t>(local.tm_mday),
           static_cast<std::uint16_t>(local.tm_year + 1900)},
      static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
      static_cast<std::uint8_t>(std::min(local.tm_sec, 59)),
      static_cast<std::uint16_t>(precise.tv_nsec / 1000000)};
}

}  // namespace postsift::platform::posix
