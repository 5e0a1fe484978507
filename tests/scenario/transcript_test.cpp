// What a batch run keeps when its output is no terminal: each line as it was written, in
// order, and a last line that says how the run ended.
#include "platform/transcript.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "board_plan/board_plan.h"
#include "platform/files.h"
#include "run/run_driver.h"
#include "support/scenario.h"
#include "text/normalize.h"

namespace postsift::testing {
namespace {

class CapturingSink : public platform::ConsoleSink {
 public:
  std::string text;
  std::string end;
  long operationsAtBaseLine = 0;  // the file operations made when the base's line was shown
  void present(const platform::Screen&) override {}
  void noteShown(const platform::Screen& screen, int first, int last) override {
    if (first == 7 && screen.trimmedRow(7).starts_with("Searching #"))
      operationsAtBaseLine = fileOperationCount();
    text += platform::transcriptLines(screen, first, last);
  }
  void noteEnd(std::string_view how) override { end = how; }
  void finish(const platform::Screen&) override {
    text += platform::transcriptEndLine(platform::exitCode, end);
  }
};

class TranscriptTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    sink = &transcript;
  }
  std::string root() const { return (dir / "b").string() + "/"; }
  std::string boardLine() const {
    return "Reading " + upcaseText(root()).str() + "RENEGADE.DAT...";
  }
  CapturingSink transcript;
};

TEST_F(TranscriptTest, KeepsStatusLinesReportsAndTheEndButNoProgressLines) {
  BoardPlan board;
  board.bases = {
      BasePlan{.name = "Chat",
               .fileName = "CHAT",
               .messages = {message("J\x94rg", "All", "Hi"), message("Spam", "All", "x")}},
      BasePlan{.name = "Sysop", .fileName = "SYSOP", .messages = {}}};
  writeBoard(dir / "b", board);
  writeConfiguration(
      "postsift.cfg",
      {.boardDirectory = root(), .actionMode = "auto", .users = {"spam"}, .skips = {"sysop"}});
  EXPECT_EQ(run().exitCode, 0);
  EXPECT_EQ(transcript.text,
            "POSTSIFT, v2.60 (04-06-96)\n"
            "Reading POSTSIFT.CFG...\n" +
                boardLine() +
                "\n"
                "Searching #1 Chat for UNWANTED Messages...\n"
                "Deleting Message #2\n"
                "To     : ALL\n"
                "From   : SPAM\n"
                "Subject: x\n"
                "Matched: \"SPAM\" in From Field\n"
                "Skipping #2 Sysop\n"
                "Search for UNWANTED Messages is Complete...\n"
                "End of run: completed.\n");
}

TEST_F(TranscriptTest, AStatusLineOverAnEarlierLongerOneKeepsNoneOfItsTail) {
  writeBoard(dir / "b", BoardPlan{.bases = {BasePlan{.name = "Chat", .fileName = "CHAT"}}});
  // Longer than the board's line wherever the temporary directory is.
  const std::string config(std::max<std::size_t>(60, boardLine().size() + 1), 'c');
  writeConfiguration(config, {.boardDirectory = root(), .actionMode = "auto"});
  ASSERT_GT(config.size(), boardLine().size());
  EXPECT_EQ(run({config}).exitCode, 0);
  EXPECT_NE(transcript.text.find("Reading " + upcaseText(config).str() + "...\n"),
            std::string::npos);

  // A line of more than 80 characters runs on into row 8, and stays one line.
  const std::string longer(75, 'd');
  writeConfiguration(longer, {.boardDirectory = root(), .actionMode = "auto"});
  transcript = {};
  EXPECT_EQ(run({longer}).exitCode, 0);
  EXPECT_NE(
      transcript.text.find("\nReading " + upcaseText(longer).str() + "...\n" + boardLine() + "\n"),
      std::string::npos)
      << transcript.text;
  EXPECT_NE(transcript.text.find("\n" + boardLine() + "\nSearching #1"), std::string::npos)
      << transcript.text;
}

TEST_F(TranscriptTest, AnErrorEntryFollowsTheLineItCameAfterWithoutRepeatingIt) {
  // After the reading line, after the progress line (left on the screen in row 9), and right
  // after a base's line with no wait between them.
  writeConfiguration("postsift.cfg", {.boardDirectory = "nowhere\\", .actionMode = "auto"});
  EXPECT_EQ(run().exitCode, 3);
  const std::string entry3 =
      "Date : 3/7/1999\n"
      "Run-Time ERROR 3 Has Occurred\n"
      "DOS ERROR :Path Not Found\n"
      "Address of error:\n";
  EXPECT_NE(transcript.text.find("Reading NOWHERE\\RENEGADE.DAT...\n" + entry3), std::string::npos)
      << transcript.text;
  EXPECT_TRUE(transcript.text.ends_with("End of run: error 3.\n")) << transcript.text;

  BoardPlan board{.bases = {BasePlan{.name = "Chat",
                                     .fileName = "CHAT",
                                     .messages = {message("a", "b", "c")},
                                     .writeText = false}}};
  writeBoard(dir / "b", board);
  writeConfiguration("postsift.cfg",
                     {.boardDirectory = root(), .actionMode = "auto", .words = {"word"}});
  transcript = {};
  EXPECT_EQ(run().exitCode, 2);
  EXPECT_NE(transcript.text.find("Searching #1 Chat for UNWANTED Messages...\n"
                                 "Date : 3/7/1999\n"
                                 "Run-Time ERROR 2 Has Occurred\n"),
            std::string::npos)
      << transcript.text;
  EXPECT_TRUE(transcript.text.ends_with("End of run: error 2.\n")) << transcript.text;

  // The operation after the .hdr's open fails, before any progress line; the entry starts
  // at the end of the base's line and runs on into the next row.
  const long failing = transcript.operationsAtBaseLine + 2;
  transcript = {};
  platform::ProcessEnvironment environment;
  environment.keyboard = &keyboard;
  environment.clock = &clock;
  environment.sink = &transcript;
  planFileFault({.operation = failing, .cause = platform::dosError::kAccessDenied});
  platform::clearBreak();
  EXPECT_EQ(platform::runProcess(environment, runProgram), 5);
  EXPECT_NE(transcript.text.find("Searching #1 Chat for UNWANTED Messages...\n"
                                 "Date : 3/7/1999\n"
                                 "Run-Time ERROR 5 Has Occurred\n"),
            std::string::npos)
      << transcript.text;
}

TEST_F(TranscriptTest, TheLastLineSaysHowTheRunEnded) {
  BoardPlan board{
      .bases = {BasePlan{.name = "Chat", .fileName = "CHAT", .messages = {message("a", "b", "c")}},
                BasePlan{.name = "Spam",
                         .fileName = "SPAM",
                         .messages = {message("a", "b", "c"), message("spam", "b", "c")}}}};
  writeBoard(dir / "b", board);
  writeConfiguration("postsift.cfg", {.boardDirectory = root(), .users = {"spam"}});
  struct Case {
    std::deque<int> keys;
    int exitCode;
    std::string last;
  } cases[] = {
      {{'n'}, 0, "End of run: completed.\n"},
      {{27}, 0, "End of run: ended by ESC at base #2 message #2.\n"},
      {{}, 0, "End of run: answers ended at base #2 message #2.\n"},
  };
  for (const Case& c : cases) {
    transcript = {};
    keyboard.keys = c.keys;
    EXPECT_EQ(run().exitCode, c.exitCode);
    EXPECT_TRUE(transcript.text.ends_with("Delete Message #2 (Y/N) ?\n" + c.last) ||
                transcript.text.ends_with("Complete...\n" + c.last))
        << transcript.text;
  }
  EXPECT_EQ(platform::transcriptEndLine(255, ""),
            "End of run: broken off (Ctrl-C or a signal to stop).\n");
}

TEST_F(TranscriptTest, CellsAreShownAsTheGlyphsOfTheCodePage) {
  platform::Screen screen;
  screen.write("\x01\x1b\x94\xff");
  EXPECT_EQ(platform::transcriptLines(screen, 1, 1), "\u263A\u2190\u00F6\u00A0\n");
}

}  // namespace
}  // namespace postsift::testing
