// Keys typed on the terminal before a prompt is shown are no answer to it: the real binary on
// a pseudo-terminal, keys typed during a wait, and a doubled key at a prompt.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board_plan/board_plan.h"
#include "terminal/pty_run.h"
#include "terminal/pty_test.h"

namespace postsift::testing {
namespace {

class TypedAheadTest : public PtyTest {
 protected:
  void SetUp() override {
    PtyTest::SetUp();
    writeBoardOfThree();
  }
  void writeBoardOfThree() const {
    writeGeneralBoard({message("Spam King", "All", "one"), message("Spam King", "All", "two"),
                       message("Spam King", "All", "three")},
                      {.fieldMode = "BOTH", .actionMode = "ASK", .users = {"spam king"}});
  }
  static bool shows(PtyRun& run, int row, const std::string& text) {
    return run.waitUntil([&] { return run.terminal().rowText(row) == text; });
  }
};

TEST_F(TypedAheadTest, AKeyTypedDuringTheFirstWaitIsNoAnswerToTheFirstPrompt) {
  PtyRun run(dir, {.holdFirstWait = true});
  ASSERT_TRUE(shows(run, 7, "Reading POSTSIFT.CFG..."));
  ASSERT_TRUE(run.awaitHeld());
  run.send("y");
  run.releaseWait();
  ASSERT_TRUE(shows(run, 15, "Delete Message #1 (Y/N) ?"));
  run.send("n");
  ASSERT_TRUE(shows(run, 15, "Delete Message #2 (Y/N) ?")) << run.terminal().rowText(9);
  run.send("\x1b");
  ASSERT_EQ(run.finish(), 0) << run.errors();
  EXPECT_EQ(statuses(), (std::vector<int>{0, 0, 0}));
}

TEST_F(TypedAheadTest, ADoubledYesDeletesOnlyTheMessageItAnswered) {
  // Both keys in one write, and the second typed while the deletion is shown.
  for (bool together : {true, false}) {
    SCOPED_TRACE(together ? "yy at once" : "y, then y during the deletion");
    writeBoardOfThree();
    // The deletion's wait lasts until the second key is in.
    PtyRun run(dir, {.holdFirstWait = true, .holdWaitOf = 1500});
    ASSERT_TRUE(shows(run, 15, "Delete Message #1 (Y/N) ?"));
    if (together) {
      run.send("yy");
    } else {
      run.send("y");
      ASSERT_TRUE(shows(run, 9, "Deleting Message #1"));
      ASSERT_TRUE(run.awaitHeld());
      run.send("y");
    }
    run.releaseWait();
    ASSERT_TRUE(shows(run, 15, "Delete Message #2 (Y/N) ?")) << run.terminal().rowText(9);
    run.send("\x1b");
    ASSERT_EQ(run.finish(), 0) << run.errors();
    EXPECT_EQ(statuses(), (std::vector<int>{1, 0, 0}));
  }
}

TEST_F(TypedAheadTest, StoppedAndContinuedAtAPromptTheScreenIsBackAndKeysAreKeysAgain) {
  PtyRun run(dir, {});
  ASSERT_TRUE(shows(run, 15, "Delete Message #1 (Y/N) ?"));
  run.signal(SIGTSTP);
  ASSERT_TRUE(run.waitStopped());
  // Stopped, the terminal is as the shell wants it: lines, with echo.
  EXPECT_EQ(run.modes().c_lflag & (ICANON | ECHO), run.modesBefore().c_lflag & (ICANON | ECHO));
  // Typed while stopped: no answer to the prompt. The shell writes over the screen meanwhile.
  run.send("n");
  run.showFromElsewhere("\x1b[2J\x1b[H$ fg\r\n");
  ASSERT_TRUE(shows(run, 1, "$ fg"));
  run.signal(SIGCONT);
  ASSERT_TRUE(shows(run, 1, "POSTSIFT, v2.60 (04-06-96)"));
  ASSERT_TRUE(shows(run, 15, "Delete Message #1 (Y/N) ?"));
  EXPECT_EQ(run.terminal().rowText(2), "");
  run.send("y");  // taken at once, without Enter
  ASSERT_TRUE(shows(run, 15, "Delete Message #2 (Y/N) ?")) << run.terminal().rowText(9);
  run.send("\x1b");
  ASSERT_EQ(run.finish(), 0) << run.errors();
  EXPECT_EQ(statuses(), (std::vector<int>{1, 0, 0}));
}

}  // namespace
}  // namespace postsift::testing
