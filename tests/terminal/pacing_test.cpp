// The one run of the real binary, whose waits take their time: every other terminal test runs
// postsift_fastclock, so this one tells that the real clock paces a run by its waits, and that
// the fast clock changes nothing but the time.
#include <gtest/gtest.h>

#include <chrono>

#include "board_plan/board_plan.h"
#include "terminal/pty_run.h"
#include "terminal/pty_test.h"

namespace postsift::testing {
namespace {

using namespace std::chrono_literals;

class PacingTest : public PtyTest {};

TEST_F(PacingTest, ARealRunLastsAsLongAsItsWaitsAndLittleLonger) {
  // The two 1000 ms waits of the reading lines, and 100 progress waits of 10 ms.
  writeGeneralBoard(std::vector<MessagePlan>(100, message("Joe", "All", "hello")),
                    {.fieldMode = "BOTH", .actionMode = "AUTO", .users = {"spam"}});

  PtyRun recorded(dir, {});
  ASSERT_EQ(recorded.finish(), 0) << recorded.errors();
  ASSERT_TRUE(recorded.recordedWaits().has_value()) << recorded.errors();
  EXPECT_EQ(recorded.recordedWaits()->count, 102u);
  EXPECT_EQ(recorded.recordedWaits()->milliseconds, 3000u);
  EXPECT_LT(recorded.runTime(), 2s) << "the fast clock does not sleep";

  PtyRun real(dir, {.realClock = true});
  ASSERT_EQ(real.finish(), 0) << real.errors();
  EXPECT_FALSE(real.recordedWaits().has_value());
  const auto waited = std::chrono::milliseconds(recorded.recordedWaits()->milliseconds);
  EXPECT_GE(real.runTime(), waited);
  // Generous for a loaded machine, yet short of the time of one more wait of each 10.
  EXPECT_LE(real.runTime(), waited + waited / 10 + 500ms);
  EXPECT_EQ(real.output(), recorded.output()) << "the same frames, however long the waits";
  EXPECT_EQ(real.errors(), "");
  EXPECT_EQ(recorded.errors(), "");
}

}  // namespace
}  // namespace postsift::testing
