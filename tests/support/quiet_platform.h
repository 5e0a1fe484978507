// A clock that does not wait and a keyboard at the end of its input, for runs that must go
// as fast as the program itself can (benchmarks, fuzzing).
#pragma once

#include "platform/console/keys.h"
#include "platform/core/clock.h"

namespace postsift::testing {

class NoWaitClock : public platform::Clock {
 public:
  void wait(unsigned) override {}
  platform::Date today() override { return {}; }
  std::int64_t steadyMilliseconds() override { return 0; }
};

class NoKeys : public platform::Keyboard {
 public:
  int readKey() override { return platform::kEndOfInput; }
};

}  // namespace postsift::testing
