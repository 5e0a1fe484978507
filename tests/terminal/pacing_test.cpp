// The one run of the real binary, whose waits take their time: every other terminal test runs
// postsift_fastclock, so this one tells that the real clock paces a run by its waits, and that
// the fast clock changes nothing but the time.
#include <gtest/gtest.h>

#include <chrono>

#include "board_plan/board_plan.h"
#include "support/journal.h"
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
  EXPECT_LT(recorded.runTime(), promptly(2s)) << "the fast clock does not sleep";

  PtyRun real(dir, {.realClock = true});
  ASSERT_EQ(real.finish(), 0) << real.errors();
  EXPECT_FALSE(real.recordedWaits().has_value());
  const auto waited = std::chrono::milliseconds(recorded.recordedWaits()->milliseconds);
  EXPECT_GE(real.runTime(), waited);
  // Generous for a loaded machine, yet short of the time of one more wait of each 10.
  EXPECT_LE(real.runTime(), waited + waited / 10 + promptly(500ms));
  EXPECT_EQ(real.output(), recorded.output()) << "the same frames, however long the waits";
  EXPECT_EQ(real.errors(), "");
  EXPECT_EQ(recorded.errors(), "");
}

// A dry run that makes a list, typed at a terminal: its output is the list, and it makes none
// of the waits that would hold 3,000 headers for 30 s (and 1.5 s each of its hits).
TEST_F(PacingTest, ADryRunWithAListOnATerminalTakesTheTimeOfItsWorkAlone) {
  std::vector<MessagePlan> messages(3000, message("Joe", "All", "hello"));
  for (std::size_t i = 5; i < messages.size(); i += 300) messages[i] = message("Spam", "All", "x");
  writeGeneralBoard(messages, {.fieldMode = "BOTH", .actionMode = "ASK", .users = {"spam"}});
  const std::vector<std::string> arguments = {"--dry-run", "--hits", "hits.txt"};

  PtyRun recorded(dir, {.arguments = arguments});
  ASSERT_EQ(recorded.finish(), 0) << recorded.errors();
  ASSERT_TRUE(recorded.recordedWaits().has_value()) << recorded.errors();
  EXPECT_EQ(recorded.recordedWaits()->count, 0u);
  std::filesystem::remove(dir / "hits.txt");

  PtyRun real(dir, {.arguments = arguments, .realClock = true});
  ASSERT_EQ(real.finish(), 0) << real.errors();
  EXPECT_LT(real.runTime(), promptly(5s)) << "its waits would take 32 s and 15 s";
  EXPECT_EQ(real.errors(), "");
  // The screen as any dry run leaves it, the list's count below it.
  const EmulatedTerminal& t = real.terminal();
  EXPECT_EQ(t.rowText(1).substr(0, 26), "POSTSIFT, v2.60 (04-06-96)");
  EXPECT_EQ(t.rowText(12).substr(0, 43), "Search for UNWANTED Messages is Complete...");
  const std::string below = t.rowText(14) + t.rowText(15) + t.rowText(16);
  EXPECT_NE(below.find("10 hits listed in hits.txt"), std::string::npos) << below;
  EXPECT_EQ(journalEntries(dir / "hits.txt").size(), 10u);
}

}  // namespace
}  // namespace postsift::testing
