// The host's clock: real sleeps and the local date.
#pragma once

#include <cstdint>

#include "platform/process.h"

namespace postsift::platform::posix {

class SystemClock : public Clock {
 public:
  SystemClock();
  // Waits the whole time from the call, and ends as close after it as the host allows; a
  // signal does not cut it short.
  void wait(unsigned milliseconds) override;
  Date today() override;

 private:
  // How late the host has lately woken a sleep, in nanoseconds.
  std::int64_t lateness_ = 0;
};

}  // namespace postsift::platform::posix
