// The deadlines of the waits, on made-up times: each wait counts from the deadline of the one
// before, so work and a late wake-up come out of the next wait; no wait is longer than its
// length or shorter than nothing, a skipped one is never made up, and the waits count from
// the start of the run, and again from each key.
#include "platform/host/wait_deadlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace postsift::platform {
namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kUs = 1'000;

TEST(WaitDeadlines, EachWaitCountsFromTheDeadlineBeforeIt) {
  struct Step {
    std::int64_t call;
    unsigned length;
    std::int64_t deadline;
    bool afterKey = false;
  } steps[] = {
      {3 * kMs, 10, 11 * kMs},                     // the start-up's 2 ms are taken off
      {11 * kMs + 60 * kUs, 10, 21 * kMs},         // woke 60 us late: taken off
      {21 * kMs + 700 * kUs, 10, 31 * kMs},        // 0.7 ms of work: taken off
      {31 * kMs + 9 * kMs, 10, 41 * kMs},          // 9 ms of work leave 1 ms
      {41 * kMs + 12 * kMs, 10, 53 * kMs},         // 12 ms of work: skipped
      {53 * kMs + 2 * kMs, 10, 63 * kMs},          // counted from the skip, not made up
      {63 * kMs, 0, 63 * kMs},                     // nothing to sleep
      {63 * kMs + kUs, 1500, 1563 * kMs},          // a deletion shown
      {1563 * kMs + 5 * kUs, 10, 1573 * kMs},      //
      {9000 * kMs, 1500, 10500 * kMs, true},       // after a key: from the key
      {10500 * kMs, 10, 10510 * kMs},              //
      {10505 * kMs, 1000, 11505 * kMs},            // a break ended the sleep early: no longer
      {11505 * kMs + 3 * kMs, 1000, 12505 * kMs},  // than its length, then as before
  };
  WaitDeadlines deadlines;
  deadlines.countFrom(1 * kMs);  // the start of the run
  for (const Step& step : steps) {
    SCOPED_TRACE(step.call);
    if (step.afterKey) deadlines.countFrom(step.call);
    EXPECT_EQ(deadlines.deadline(step.call, step.length), step.deadline);
  }
}

TEST(WaitDeadlines, WaitsAddUpToTheirLengthsWhateverTheWorkAndLatenessBetweenThem) {
  // Thousands of waits with work between them and wake-ups late by up to 1.5 ms; now and then
  // work longer than the wait, and a key.
  WaitDeadlines deadlines;
  std::uint32_t seed = 12345;
  auto next = [&seed](std::int64_t below) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<std::int64_t>(seed >> 8) % below;
  };
  std::int64_t now = 0, start = 0, asked = 0, skipped = 0, deadline = 0;
  for (int i = 0; i < 5000; ++i) {
    const unsigned length = i % 100 == 0 ? 1500 : i % 7 == 0 ? 0 : 10;
    now += i % 53 == 0 ? next(30 * kMs) : next(2 * kMs);
    if (i % 500 == 0) {  // a prompt: the waits count again from the key
      now += 3000 * kMs;
      deadlines.countFrom(now);
      start = now;
      asked = skipped = 0;
    } else {
      // What the work took beyond the wait is lost, never made up.
      skipped += std::max<std::int64_t>(0, now - (deadline + length * kMs));
    }
    const std::int64_t call = now;
    deadline = deadlines.deadline(call, length);
    ASSERT_GE(deadline, call) << "wait " << i;
    ASSERT_LE(deadline, call + length * kMs) << "wait " << i;
    asked += length * kMs;
    if (deadline != call) now = deadline + next(1500 * kUs);
    // Since the key: the lengths asked and what was skipped, however late the wake-ups.
    ASSERT_EQ(deadline - start, asked + skipped) << "wait " << i;
    ASSERT_GE(now - start, asked) << "wait " << i;
  }
}

}  // namespace
}  // namespace postsift::platform
