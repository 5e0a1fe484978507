// The way back named at every end of a run that deleted something: the undelete of that run,
// after the totals and before the transcript's last line, however the run ended.
#include <gtest/gtest.h>

#include <deque>

#include "bbs/layout.h"
#include "board_plan/board_plan.h"
#include "platform/console/transcript.h"
#include "platform/core/break_flag.h"
#include "support/journal.h"
#include "support/scenario.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;

class WayBackRunTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    sink = &transcript;
    MessagePlan unreadable = message("Ann", "All", "hello", {"x"});
    unreadable.textPointer = 100000;  // past the end of the text file: error 100
    board.bases = {BasePlan{.name = "General",
                            .fileName = "GENERAL",
                            .messages = {message("Spam", "All", "one"), message("Ann", "All", "x"),
                                         message("Spam", "All", "two"), unreadable}}};
    writeBoard(dir / "board", board);
  }
  void configure(const fs::path& file, const std::string& actionMode,
                 std::vector<std::string> words = {}) {
    writeConfiguration(file, {.boardDirectory = directoryOf(dir / "board"),
                              .actionMode = actionMode,
                              .users = {"spam"},
                              .words = std::move(words)});
  }
  // The transcript's lines from the line of totals on.
  std::string fromTotals() const {
    const std::string& text = transcript.text;
    std::size_t at = text.rfind("\nTotals");
    if (at == std::string::npos) at = text.rfind("\nDry run totals");
    return at == std::string::npos ? text : text.substr(at + 1);
  }

  BoardPlan board;
  TranscriptCapture transcript;
};

TEST_F(WayBackRunTest, EveryEndOfARunThatDeletedNamesItsUndeleteBeforeTheLastLine) {
  const struct {
    const char* what;
    std::string actionMode;
    std::vector<std::string> words;
    std::deque<int> keys;
    std::vector<std::string> arguments;
    bool breakAtTheFirstDeletion;
    int exitCode;
    std::string tail;  // from the line of totals on
  } cases[] = {
      {"AUTO, completed",
       "auto",
       {},
       {},
       {},
       false,
       0,
       "Totals: 4 messages searched in 1 base (0 already deleted), 2 deleted.\n" + kWayBack +
           "End of run: completed.\n"},
      {"ASK, ended by ESC after a Y",
       "ask",
       {},
       {'y', 27},
       {},
       false,
       0,
       "Totals: 3 messages searched in 1 base (0 already deleted), 1 deleted, 0 kept.\n" +
           kWayBack + "End of run: ended by ESC at base #1 message #3.\n"},
      {"ASK, the answers ended after a Y",
       "ask",
       {},
       {'y'},
       {},
       false,
       10,
       "Totals: 3 messages searched in 1 base (0 already deleted), 1 deleted, 0 kept.\n" +
           kWayBack + "End of run: answers ended at base #1 message #3.\n"},
      {"AUTO, broken off",
       "auto",
       {},
       {},
       {},
       true,
       255,
       "Totals so far: 1 message searched in 1 base (0 already deleted), 1 deleted.\n" + kWayBack +
           platform::transcriptEndLine(255, "")},
      {"AUTO, a run-time error",
       "auto",
       {"casino"},
       {},
       {},
       false,
       100,
       "Totals so far: 4 messages searched in 1 base (0 already deleted), 2 deleted.\n" + kWayBack +
           "End of run: error 100.\n"},
      // Nothing deleted, nothing to set back.
      {"ASK, all kept",
       "ask",
       {},
       {'n', 'n'},
       {},
       false,
       0,
       "Totals: 4 messages searched in 1 base (0 already deleted), 0 deleted, 2 kept.\n"
       "End of run: completed.\n"},
      {"a dry run",
       "auto",
       {},
       {},
       {"--dry-run"},
       false,
       0,
       "Dry run totals: 4 messages searched in 1 base (0 already deleted), 2 would have been "
       "deleted; nothing was changed.\nEnd of run: completed.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeBoard(dir / "board", board);
    fs::remove(kDeletionLogName);
    fs::remove("ERRORS.LOG");
    configure("postsift.cfg", c.actionMode, c.words);
    transcript = {};
    keyboard.keys = c.keys;
    clock.onWait = [&c](unsigned milliseconds) {
      if (c.breakAtTheFirstDeletion && milliseconds == 1500) platform::requestBreak();
    };
    EXPECT_EQ(run(c.arguments).exitCode, c.exitCode);
    EXPECT_EQ(fromTotals(), c.tail) << transcript.text;
  }
}

// A bit set right before a break or a run-time error is set back as easily: the deletion is
// counted as soon as it is made, and one whose change failed after its write may be made.
TEST_F(WayBackRunTest, ADeletionCutShortByABreakOrAnErrorIsNamedToo) {
  configure("postsift.cfg", "auto");
  ASSERT_EQ(run().exitCode, 0);
  // The host calls of the first deletion: its DELETED.LOG line, then the one-byte write of the
  // status byte, whose read back comes next.
  const std::vector<std::string> calls = fileOperations();
  long bitWritten = 0;
  for (long i = 0, writes = 0; i < static_cast<long>(calls.size()) && bitWritten == 0; ++i)
    if (calls[static_cast<std::size_t>(i)] == "write" && ++writes == 2) bitWritten = i + 1;
  ASSERT_GT(bitWritten, 0);
  const std::string totalsSoFar =
      "Totals so far: 1 message searched in 1 base (0 already deleted), ";

  writeBoard(dir / "board", board);
  fs::remove(kDeletionLogName);
  transcript = {};
  RunResult broken =
      run({}, {.operation = bitWritten + 1, .beforeOperation = [] { platform::requestBreak(); }});
  EXPECT_EQ(broken.exitCode, 255);
  EXPECT_EQ(headerStatuses(dir / "board" / "msgs" / "GENERAL.hdr"), (std::vector<int>{1, 0, 0, 0}));
  EXPECT_EQ(fromTotals(),
            totalsSoFar + "1 deleted.\n" + kWayBack + platform::transcriptEndLine(255, ""));

  writeBoard(dir / "board", board);
  fs::remove(kDeletionLogName);
  fs::remove("ERRORS.LOG");
  transcript = {};
  RunResult failed = run({}, {.operation = bitWritten + 1, .cause = 5});
  EXPECT_EQ(failed.exitCode, 5);
  EXPECT_EQ(headerStatuses(dir / "board" / "msgs" / "GENERAL.hdr"), (std::vector<int>{1, 0, 0, 0}));
  EXPECT_EQ(fromTotals(), totalsSoFar + "0 deleted.\n" + kWayBack + "End of run: error 5.\n");
  // And it takes the bit back.
  transcript = {};
  EXPECT_EQ(run({"--undelete", "--run", "1999-03-07 03:00:12.000 pid 0"}).exitCode, 0);
  EXPECT_EQ(headerStatuses(dir / "board" / "msgs" / "GENERAL.hdr"), (std::vector<int>{0, 0, 0, 0}));
}

// A configuration named on the command line is named again, quoted for the shell, so that the
// undelete reads the same board; --delete's way back is the same line.
TEST_F(WayBackRunTest, TheConfigurationGivenIsNamedQuotedForTheShell) {
  fs::create_directory("my bbs");
  configure("my bbs/sysop's.cfg", "auto");
  const std::string line =
      "To set them back: postsift --undelete --run \"1999-03-07 03:00:12.000 pid 0\" --config "
#ifdef _WIN32
      "\"my bbs/sysop's.cfg\"\n";  // as the command prompt takes it
#else
      "'my bbs/sysop'\\''s.cfg'\n";
#endif
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"my bbs/sysop's.cfg"},
        std::vector<std::string>{"--config", "my bbs/sysop's.cfg"}}) {
    SCOPED_TRACE(arguments.size());
    writeBoard(dir / "board", board);
    fs::remove(kDeletionLogName);
    transcript = {};
    ASSERT_EQ(run(arguments).exitCode, 0);
    EXPECT_EQ(fromTotals(),
              "Totals: 4 messages searched in 1 base (0 already deleted), 2 deleted.\n" + line +
                  "End of run: completed.\n");
  }

  // A list of hits deleted: the same line ends its output.
  writeBoard(dir / "board", board);
  transcript = {};
  ASSERT_EQ(run({"--dry-run", "--hits", "hits.txt", "my bbs/sysop's.cfg"}).exitCode, 0);
  transcript = {};
  EXPECT_EQ(run({"--delete", "hits.txt", "--config", "my bbs/sysop's.cfg"}).exitCode, 0);
  EXPECT_NE(transcript.text.find("Delete: 2 lines, 2 deleted, 0 already deleted, 0 not deleted.\n" +
                                 line),
            std::string::npos)
      << transcript.text;
}

}  // namespace
}  // namespace postsift::testing
