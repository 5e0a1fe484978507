// The clock of a run, as every room asks it: its waits and the current date. The hosts' clocks
// and the recording clock are in host.
#pragma once

#include <cstdint>

namespace postsift::platform {

struct Date {
  std::uint16_t month = 1;
  std::uint16_t day = 1;
  std::uint16_t year = 1980;
};

struct LocalTime {
  Date date;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint16_t millisecond = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void wait(unsigned milliseconds) = 0;
  // The run waited for a key, as long as it took: the next wait counts from now, not from the
  // deadline of the wait before.
  virtual void countFromNow() {}
  virtual Date today() = 0;
  // The local date and time of day, to the millisecond; a clock that keeps no time of day gives
  // midnight of today().
  virtual LocalTime localTime() { return LocalTime{today()}; }
  // Milliseconds from some fixed moment, on a clock that never goes back (whatever is done to
  // the time of day): what the console paces its display frames by when the run makes no waits.
  virtual std::int64_t steadyMilliseconds() = 0;
};

}  // namespace postsift::platform
