// The deadlines of the waits, on made-up times: an overrun is taken off the next wait and does
// not pile up, the program's own work is never taken off, and the waits so far always last at
// least their lengths in all.
#include "platform/host/wait_deadlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace postsift::platform {
namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kUs = 1'000;

TEST(WaitDeadlines, AnOverrunIsTakenOffTheNextWait) {
  struct Step {
    std::int64_t call;
    unsigned length;
    std::int64_t deadline;
    std::int64_t woke;  // unused when the deadline is the call
  } steps[] = {
      {0, 10, 10 * kMs, 10 * kMs + 60 * kUs},                               // 60 us late
      {10 * kMs + 70 * kUs, 10, 20 * kMs + 10 * kUs, 20 * kMs + 10 * kUs},  // work is not taken off
      {20 * kMs + 10 * kUs, 10, 30 * kMs + 10 * kUs, 35 * kMs},             // stopped for 5 ms
      {35 * kMs, 10, 44 * kMs, 44 * kMs + 600 * kUs},       // of which 1 ms is carried
      {44 * kMs + 600 * kUs, 0, 44 * kMs + 600 * kUs, 0},   // nothing to sleep
      {44 * kMs + 600 * kUs, 1, 45 * kMs, 45 * kMs + kMs},  // 0.4 ms to sleep; 1 ms late
      {46 * kMs, 1, 46 * kMs, 0},                           // covered: no sleep
      {46 * kMs, 1500, 1546 * kMs, 1546 * kMs},             // nothing left to take off
  };
  WaitDeadlines deadlines;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.call);
    EXPECT_EQ(deadlines.deadline(step.call, step.length), step.deadline);
    if (step.deadline != step.call) deadlines.woke(step.woke);
  }
}

TEST(WaitDeadlines, WaitsAddUpToTheirLengthsAndLatenessDoesNotPileUp) {
  // Thousands of waits with wake-ups late by up to 1.5 ms and work between them.
  WaitDeadlines deadlines;
  std::uint32_t seed = 12345;
  auto next = [&seed](std::int64_t below) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<std::int64_t>(seed >> 8) % below;
  };
  std::int64_t now = 0, waited = 0, asked = 0, lost = 0, late = 0;
  for (int i = 0; i < 5000; ++i) {
    const unsigned length = i % 100 == 0 ? 1500 : i % 7 == 0 ? 0 : 10;
    now += next(200 * kUs);
    const std::int64_t call = now;
    const std::int64_t deadline = deadlines.deadline(call, length);
    ASSERT_GE(deadline, call);
    if (deadline != call) {
      late = next(1500 * kUs);
      now = deadline + late;
      deadlines.woke(now);
      lost += std::max<std::int64_t>(0, late - WaitDeadlines::kMaxCarriedNanoseconds);
    }
    waited += now - call;
    asked += length * kMs;
    ASSERT_GE(waited, asked) << "wait " << i;
    ASSERT_GE(now - call, length * kMs - WaitDeadlines::kMaxCarriedNanoseconds) << "wait " << i;
    // Over the lengths: at most the last sleep's overrun, and what was lost to overruns too
    // long to carry.
    ASSERT_LE(waited - asked, late + lost) << "wait " << i;
  }
}

}  // namespace
}  // namespace postsift::platform
