// The host's clock: real sleeps and the local date.
#pragma once

#include <cstdint>

#include "platform/core/clock.h"
#include "platform/host/wait_deadlines.h"

namespace postsift::platform::posix {

class SystemClock : public Clock {
 public:
  SystemClock();
  // Sleeps, whatever signals come meanwhile, until the wait's deadline.
  void wait(unsigned milliseconds) override;
  void countFromNow() override;
  Date today() override;
  LocalTime localTime() override;
  std::int64_t steadyMilliseconds() override;

 private:
  WaitDeadlines deadlines_;
};

}  // namespace postsift::platform::posix
