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
  // The next wait counts from `moment` as from the deadline of a wait before it: the start of
  // the run, whose own start-up work then comes out of its first wait, or a key just read (the
  // wait for it has no deadline).
  void countFrom(std::int64_t moment) {
    deadline_ = moment;
    counting_ = true;
  }

 private:
  std::int64_t deadline_ = 0;
  bool counting_ = false;  // before countFrom, the first wait counts from its own call
};

}  // namespace postsift::platform
