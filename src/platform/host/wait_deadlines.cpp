#include "platform/host/wait_deadlines.h"

#include <algorithm>

namespace postsift::platform {

std::int64_t WaitDeadlines::deadline(std::int64_t now, unsigned milliseconds) {
  const std::int64_t length = std::int64_t{milliseconds} * 1'000'000;
  if (carried_ >= length) {
    carried_ -= length;
    deadline_ = now;
  } else {
    deadline_ = now + length - carried_;
    carried_ = 0;
  }
  return deadline_;
}

void WaitDeadlines::woke(std::int64_t now) {
  carried_ = std::clamp(now - deadline_, std::int64_t{0}, kMaxCarriedNanoseconds);
}

}  // namespace postsift::platform
