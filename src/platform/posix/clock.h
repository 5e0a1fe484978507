// The host's clock: real sleeps and the local date.
#pragma once

#include "platform/process.h"

namespace postsift::platform::posix {

class SystemClock : public Clock {
 public:
  // Sleeps the whole time; a signal does not cut it short.
  void wait(unsigned milliseconds) override;
  Date today() override;
};

}  // namespace postsift::platform::posix
