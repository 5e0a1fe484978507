// A clock whose waits are recorded instead of slept, so that a run takes the time of its work
// alone and the waits it asked for can be looked at: the tests' and the fast-clock program's.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/clock.h"

namespace postsift::platform {

class RecordingClock : public Clock {
 public:
  // Each wait's length, in order, while `keepLengths`; a run of many thousands of waits may
  // keep only their count and total.
  std::vector<unsigned> waits;
  bool keepLengths = true;
  // Called at each wait, once it is recorded.
  std::function<void(unsigned milliseconds)> onWait;
  // The date and time of day it gives: those of `calendar` when set, else these.
  Clock* calendar = nullptr;
  Date date;
  std::uint8_t hour = 0, minute = 0, second = 0;

  void wait(unsigned milliseconds) override;
  Date today() override;
  LocalTime localTime() override;
  // The steady time of `calendar` when set; else the waits recorded are all the time that
  // passes.
  std::int64_t steadyMilliseconds() override;

  // The waits asked for, and their lengths in all, in milliseconds.
  unsigned long long count() const { return count_; }
  unsigned long long total() const { return total_; }

 private:
  unsigned long long count_ = 0;
  unsigned long long total_ = 0;
};

}  // namespace postsift::platform
