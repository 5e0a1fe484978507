// The clock of a run: its waits and the current date.
#pragma once

#include <cstdint>

namespace postsift::platform {

struct Date {
  std::uint16_t month = 1;
  std::uint16_t day = 1;
  std::uint16_t year = 1980;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void wait(unsigned milliseconds) = 0;
  virtual Date today() = 0;
};

}  // namespace postsift::platform
