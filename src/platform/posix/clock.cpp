/*
 * Sleeps until an absolute moment of the monotonic clock; the date comes from the wall clock, in
 * local time.
 */
#include "platform/posix/clock.h"

#include <time.h>

#include <cerrno>
#include <ctime>

namespace postsift::platform::posix {

void SystemClock::wait(unsigned milliseconds) {
  struct timespec deadline {};
  ::clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += milliseconds / 1000;
  deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  // The sleep refuses a tv_nsec of a full second or more: 0.7 s plus 600 ms carries into 1 s and
  // 0.3 s.
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_nsec -= 1000000000L;
    ++deadline.tv_sec;
  }
  // The deadline is absolute, so a repeat after a signal adds nothing.
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

Date SystemClock::today() {
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  return Date{static_cast<std::uint16_t>(local.tm_mon + 1),
              static_cast<std::uint16_t>(local.tm_mday),
              static_cast<std::uint16_t>(local.tm_year + 1900)};
}

}  // namespace postsift::platform::posix
