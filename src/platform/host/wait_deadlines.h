// When each wait of a run ends: arithmetic on a monotonic clock that each host's clock reads.
#pragma once

#include <cstdint>

namespace postsift::platform {

// When each wait of a run ends, in nanoseconds of a monotonic clock. A sleep wakes some time
// after its deadline; that overrun is taken off the next wait, so it does not pile up over
// thousands of waits. The program's own work between waits is never taken off, and at every
// return the waits so far have lasted at least their lengths in all.
class WaitDeadlines {
 public:
  // Most that one overrun takes off the waits after it: a longer one (the process stopped,
  // the host busy) is lost time, not a reason to cut the next waits short.
  static constexpr std::int64_t kMaxCarriedNanoseconds = 1'000'000;

  // The moment a wait of `milliseconds` called at `now` ends; `now` itself when what is
  // carried covers it, and then no sleep is needed.
  std::int64_t deadline(std::int64_t now, unsigned milliseconds);
  // The sleep until the last deadline ended at `now`.
  void woke(std::int64_t now);

 private:
  std::int64_t deadline_ = 0;
  std::int64_t carried_ = 0;
};

}  // namespace postsift::platform
