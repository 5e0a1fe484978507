// When each wait of a run ends: arithmetic on a monotonic clock that each host's clock reads.
#pragma once

#include <cstdint>

namespace postsift::platform {

// When each wait of a run ends, in nanoseconds of a monotonic clock. Each wait is counted from
// the deadline of the one before it, so that neither the program's own work between two waits
// nor a sleep that wakes late adds to the run: both come out of the next wait. A wait never
// lasts longer than its length, nor less than nothing: when the work took longer than the
// wait, the wait is skipped and the ones after it count from then; it is never made up.
class WaitDeadlines {
 public:
  // The moment a wait of `milliseconds` called at `now` ends; `now` itself when it is skipped,
  // and then no sleep is needed.
  std::int64_t deadline(std::int64_t now, unsigned milliseconds);
  // The run waited for something that has no deadline (a key): the next wait counts from its
  // own call.
  void countFromNow() { counting_ = false; }

 private:
  std::int64_t deadline_ = 0;
  bool counting_ = false;  // whether deadline_ is that of the wait before
};

}  // namespace postsift::platform
