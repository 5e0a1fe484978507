// What a batch run keeps when its output is no terminal: each line as it was written, in
// order, and a last line that says how the run ended.
#include "platform/console/transcript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "board_plan/board_plan.h"
#include "platform/core/break_flag.h"
#include "platform/files/files.h"
#include "support/scenario.h"
#include "text/normalize.h"

namespace postsift::testing {
namespace {

class CapturingSink : public TranscriptCapture {
 public:
  long operationsAtBaseLine = 0;  // the file operations made when the base's line was shown
  void noteShown(const platform::Screen& screen, int first, int last) override {
    if (first == 7 && screen.trimmedRow(7).starts_with("Searching #"))
      operationsAtBaseLine = fileOperationCount();
    TranscriptCapture::noteShown(screen, first, last);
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
                "Base #1 Chat: 2 messages searched (0 already deleted), 1 deleted\n"
                "Base #2 Sysop: skipped\n"
                "Totals: 2 messages searched in 1 base (0 already deleted), 1 deleted; 1 base "
                "skipped.\n" +
                kWayBack + "End of run: completed.\n");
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
  // The transcript says what to check in line 1, as standard error does.
  EXPECT_NE(
      transcript.text.find("Reading NOWHERE\\RENEGADE.DAT...\n"
                           "Line 1 of postsift.cfg gives the board's folder as \"nowhere\\\": "
                           "check that the board's RENEGADE.DAT is in that folder.\n" +
                           entry3),
      std::string::npos)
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
  EXPECT_EQ(run({}, {.operation = failing, .cause = platform::dosError::kAccessDenied}).exitCode,
            5);
  EXPECT_NE(transcript.text.find("Searching #1 Chat for UNWANTED Messages...\n"
                                 "Date : 3/7/1999\n"
                                 "Run-Time ERROR 5 Has Occurred\n"),
            std::string::npos)
      << transcript.text;
}

// The answer at each prompt, the totals of what was done, the last line and the exit code, by
// how the run ended; a base whose header file cannot be opened leaves the search incomplete.
TEST_F(TranscriptTest, TheLastLineSaysHowTheRunEnded) {
  BoardPlan board{
      .bases = {BasePlan{.name = "Held", .fileName = "HELD", .writeHeaders = false},
                BasePlan{.name = "Chat", .fileName = "CHAT", .messages = {message("a", "b", "c")}},
                BasePlan{.name = "Spam",
                         .fileName = "SPAM",
                         .messages = {message("a", "b", "c"), message("spam", "b", "c")}}}};
  writeBoard(dir / "b", board);
  writeConfiguration("postsift.cfg", {.boardDirectory = root(), .users = {"spam"}});
  const std::string held = (dir / "b" / "msgs" / "HELD.hdr").string();
  // The paths and the reason are the host's: what a Linux or a Windows build says of opening
  // a directory.
  const std::string heldLine = "Base #1 Held: passed over (cannot open …)\n";
  const std::string termination = "Date : 3/7/1999\nProgram Termination\nSearch Incomplete\n";
  const std::string complete = "Search for UNWANTED Messages is Complete...\n";
  const std::string searched =
      "Base #1 Held: 0 messages searched (0 already deleted), 0 deleted, 0 kept\n";
  const std::string chat =
      "Base #2 Chat: 1 message searched (0 already deleted), 0 deleted, 0 kept\n";
  struct Case {
    const char* what;
    bool heldBase;  // HELD.hdr is a directory, not a file not there yet
    std::deque<int> keys;
    int exitCode;
    std::string tail;  // from the answer on
  } cases[] = {
      {"kept",
       false,
       {'n'},
       0,
       " N\n" + complete + searched + chat +
           "Base #3 Spam: 2 messages searched (0 already deleted), 0 deleted, 1 kept\n"
           "Totals: 3 messages searched in 3 bases (0 already deleted), 0 deleted, 1 kept.\nEnd of "
           "run: completed.\n"},
      {"deleted", false, {'y'}, 0, " Y\nDeleting Message #2\n"},
      {"ESC",
       false,
       {27},
       0,
       " ESC\n" + searched + chat +
           "Base #3 Spam: 2 messages searched (0 already deleted), 0 deleted, 0 kept\n"
           "Totals: 3 messages searched in 3 bases (0 already deleted), 0 deleted, 0 kept.\nEnd of "
           "run: ended by ESC at base #3 message #2.\n"},
      {"end of answers",
       false,
       {},
       10,
       " (end of answers)\n" + termination + searched + chat +
           "Base #3 Spam: 2 messages searched (0 already deleted), 0 deleted, 0 kept\n"
           "Totals: 3 messages searched in 3 bases (0 already deleted), 0 deleted, 0 kept.\nEnd of "
           "run: answers ended at base #3 message #2.\n"},
      {"completed, a base passed over",
       true,
       {'y'},
       10,
       " Y\nDeleting Message #2\n"
       "To     : B\n"
       "From   : SPAM\n"
       "Subject: c\n"
       "Matched: \"SPAM\" in From Field\n" +
           complete + termination + heldLine + chat +
           "Base #3 Spam: 2 messages searched (0 already deleted), 1 deleted, 0 kept\n"
           "Totals: 3 messages searched in 2 bases (0 already deleted), 1 deleted, 0 kept; 1 base "
           "passed over.\n" +
           kWayBack + "End of run: completed; incomplete: 1 base passed over.\n"},
      {"ESC after a base passed over",
       true,
       {27},
       10,
       " ESC\n" + termination + heldLine + chat +
           "Base #3 Spam: 2 messages searched (0 already deleted), 0 deleted, 0 kept\n"
           "Totals: 3 messages searched in 2 bases (0 already deleted), 0 deleted, 0 kept; 1 base "
           "passed over.\nEnd of run: ended by ESC at base #3 message #2; incomplete: 1 base "
           "passed over.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(held);
    if (c.heldBase) std::filesystem::create_directory(held);
    writeBoard(dir / "b", board);
    transcript = {};
    keyboard.keys = c.keys;
    EXPECT_EQ(run().exitCode, c.exitCode);
    std::string text = transcript.text;
    const std::string passedOver = "Base #1 Held: passed over (cannot open ";
    if (const std::size_t line = text.find(passedOver); line != std::string::npos) {
      const std::size_t reason = line + passedOver.size();
      const std::size_t end = text.find(")\n", reason);
      ASSERT_NE(end, std::string::npos) << text;
      text.replace(reason, end - reason, "…");
    }
    const std::string prompt = "Delete Message #2 (Y/N) ?";
    const std::size_t at = text.find(prompt);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.substr(at + prompt.size(), c.tail.size()), c.tail) << text;
    if (c.exitCode == 0) {
      EXPECT_FALSE(std::filesystem::exists("ERRORS.LOG"));
    }
    std::filesystem::remove("ERRORS.LOG");
  }
  // A break is named in the words of the host it is made on.
  EXPECT_EQ(platform::transcriptEndLine(255, "", "", platform::kPosixWords),
            "End of run: broken off (Ctrl-C or a signal to stop).\n");
  EXPECT_EQ(platform::transcriptEndLine(255, "", "", platform::kWindowsWords),
            "End of run: broken off (Ctrl-C or Ctrl-Break).\n");
}

// After an error or a break, the totals are of what was done so far.
TEST_F(TranscriptTest, AnErrorOrABreakEndsWithTheTotalsSoFar) {
  BoardPlan board{
      .bases = {
          BasePlan{.name = "Chat",
                   .fileName = "CHAT",
                   .messages = {message("spam", "b", "c"), message("a", "b", "c")}},
          BasePlan{.name = "Local", .fileName = "LOCAL", .messages = {message("a", "b", "c")}}}};
  board.bases[1].messages[0].status = 1;  // deleted by the board already
  writeBoard(dir / "b", board);
  writeConfiguration("postsift.cfg",
                     {.boardDirectory = root(), .actionMode = "auto", .users = {"spam"}});
  clock.onWait = [](unsigned ms) {
    if (ms == 1500) platform::requestBreak();
  };
  EXPECT_EQ(run().exitCode, 255);
  EXPECT_TRUE(transcript.text.ends_with(
      "Program Termination\n255\n"
      "Base #1 Chat: 1 message searched (0 already deleted), 1 deleted\n"
      "Totals so far: 1 message searched in 1 base (0 already deleted), 1 deleted.\n" +
      kWayBack + platform::transcriptEndLine(255, "")))
      << transcript.text;

  // A dry run's count is part of its totals.
  clock.onWait = nullptr;
  writeBoard(dir / "b", board);
  transcript = {};
  EXPECT_EQ(run({"--dry-run"}).exitCode, 0);
  EXPECT_TRUE(transcript.text.ends_with(
      "Search for UNWANTED Messages is Complete...\n"
      "Base #1 Chat: 2 messages searched (0 already deleted), 1 would have been deleted\n"
      "Base #2 Local: 1 message searched (1 already deleted), 0 would have been deleted\n"
      "Dry run totals: 3 messages searched in 2 bases (1 already deleted), 1 would have been "
      "deleted; nothing was changed.\nEnd of run: completed.\n"))
      << transcript.text;

  // No walk, no totals: the error came before the base list was read.
  std::filesystem::remove(dir / "b" / "data" / "mbases.dat");
  transcript = {};
  EXPECT_EQ(run().exitCode, 2);
  EXPECT_EQ(transcript.text.find("Totals"), std::string::npos) << transcript.text;
}

// "kept" counts messages, not answers: a message is asked about for its sender and again for
// a word, and is kept only when neither answer deleted it.
TEST_F(TranscriptTest, KeptCountsMessagesNotAnswers) {
  BoardPlan board{.bases = {BasePlan{.name = "Chat",
                                     .fileName = "CHAT",
                                     .messages = {message("spam", "b", "c", {"cheap pills"}),
                                                  message("spam", "b", "c", {"nothing to see"}),
                                                  message("a", "b", "c", {"more pills"})}}}};
  writeConfiguration("postsift.cfg",
                     {.boardDirectory = root(), .users = {"spam"}, .words = {"pills"}});
  struct Case {
    std::deque<int> keys;  // message 1 twice, message 2 once, message 3 once (if still asked)
    std::vector<int> statuses;
    std::string totals;
  } cases[] = {
      {{'n', 'y', 'n', 'n'}, {1, 0, 0}, "1 deleted, 2 kept"},
      {{'n', 'n', 'n', 'n'}, {0, 0, 0}, "0 deleted, 3 kept"},
      {{'y', 'n', 'y'}, {1, 0, 1}, "2 deleted, 1 kept"},
      {{'n', 'n', 'y', 'y'}, {0, 1, 1}, "2 deleted, 1 kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.totals);
    writeBoard(dir / "b", board);
    transcript = {};
    keyboard.keys = c.keys;
    EXPECT_EQ(run().exitCode, 0);
    EXPECT_EQ(headerStatuses(dir / "b" / "msgs" / "CHAT.hdr"), c.statuses);
    EXPECT_TRUE(transcript.text.ends_with(
        "Base #1 Chat: 3 messages searched (0 already deleted), " + c.totals +
        "\nTotals: 3 messages searched in 1 base (0 already deleted), " + c.totals + ".\n" +
        (c.totals.starts_with("0 deleted") ? "" : kWayBack) + "End of run: completed.\n"))
        << transcript.text;
  }
}

TEST_F(TranscriptTest, CellsAreShownAsTheGlyphsOfTheCodePage) {
  platform::Screen screen;
  screen.write("\x01\x1b\x94\xff");
  EXPECT_EQ(platform::transcriptLines(screen, 1, 1), "\u263A\u2190\u00F6\u00A0\n");
}

}  // namespace
}  // namespace postsift::testing
