// The host's clock on Windows: waits exact to well under a per cent, and the local date.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/clock.h"

namespace postsift::platform::windows {

class SystemClock : public Clock {
 public:
  SystemClock();
  ~SystemClock() override;
  SystemClock(const SystemClock&) = delete;
  SystemClock& operator=(const SystemClock&) = delete;
  // Waits the whole time from the call, and ends as close after it as the host allows.
  void wait(unsigned milliseconds) override;
  Date today() override;

 private:
  std::int64_t now() const;  // in nanoseconds

  HANDLE timer_ = nullptr;
  bool raisedTimerResolution_ = false;
  std::int64_t frequency_ = 1;
  // About the latest the timer has lately woken a wait, in nanoseconds.
  std::int64_t lateness_ = 0;
};

}  // namespace postsift::platform::windows
