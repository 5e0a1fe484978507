#include "platform/host/wait_deadlines.h"

#include <algorithm>

namespace postsift::platform {

std::int64_t WaitDeadlines::deadline(std::int64_t now, unsigned milliseconds) {
  const std::int64_t length = std::int64_t{milliseconds} * 1'000'000;
  const std::int64_t chained = counting_ ? deadline_ + length : now + length;
  // Later than its length from now only after a sleep that a break ended early.
  deadline_ = std::clamp(chained, now, now + length);
  counting_ = true;
  return deadline_;
}

}  // namespace postsift::platform
