// The host's clock on Windows: real sleeps and the local date.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/core/clock.h"
#include "platform/host/wait_deadlines.h"

namespace postsift::platform::windows {

class SystemClock : public Clock {
 public:
  SystemClock();
  ~SystemClock() override;
  SystemClock(const SystemClock&) = delete;
  SystemClock& operator=(const SystemClock&) = delete;
  // Sleeps until the wait's deadline.
  void wait(unsigned milliseconds) override;
  void countFromNow() override;
  Date today() override;
  LocalTime localTime() override;
  std::int64_t steadyMilliseconds() override;

 private:
  std::int64_t now() const;  // in nanoseconds
  void sleepUntil(std::int64_t deadline);

  HANDLE timer_ = nullptr;
  bool raisedTimerResolution_ = false;
  std::int64_t frequency_ = 1;
  WaitDeadlines deadlines_;
};

}  // namespace postsift::platform::windows
