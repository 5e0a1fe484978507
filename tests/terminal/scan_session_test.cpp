// Scans of a board by the real binary on a pseudo-terminal: the reports as a terminal shows
// them, the answers typed at the prompt, and what ends deleted on disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "bbs/layout.h"
#include "board_plan/board_plan.h"
#include "terminal/pty_run.h"
#include "terminal/pty_test.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;

using namespace ansi;

// Gives each scan test a fresh board and the helpers to configure and watch a run. A test picks
// its action mode with configure() before it starts a PtyRun, then waits with showsRow() for a row
// to settle before it reads other cells or sends a key, since the program draws while the test is
// running.
class ScanSessionTest : public PtyTest {
 protected:
  void SetUp() override {
    PtyTest::SetUp();
    BoardPlan board;
    // Each message matches in a different place: #1 in To, #2 in its first line of text, #3 in
    // From. The colour codes inside the base's name must not reach the screen, where the tests
    // expect plain "General".
    board.bases = {BasePlan{.name = "|14Gen|09eral",
                            .fileName = "GENERAL",
                            .messages = {message("Joe", "Spam King", "hello"),
                                         message("Ann", "Bob", "lunch", {"let us buy now", "x"}),
                                         message("Spam King", "All", "again")}}};
    writeBoard(dir / "board", board);
  }
  // The user and the word are given in lower case, while the reports show "SPAM KING" and "BUY
  // NOW": matching ignores case.
  void configure(const std::string& actionMode) {
    writeConfiguration(dir / "postsift.cfg", {.boardDirectory = directoryOf(dir / "board"),
                                              .fieldMode = "BOTH",
                                              .actionMode = actionMode,
                                              .users = {"spam king"},
                                              .words = {"buy now"}});
  }
  // The whole row has to equal the text, so a prompt that is only partly drawn does not count. A
  // false result means the wait gave up.
  static bool showsRow(PtyRun& run, int row, const std::string& text) {
    return run.waitUntil([&] { return run.terminal().rowText(row) == text; });
  }
};

TEST_F(ScanSessionTest, AskSessionAnsweredNoYesAndEscape) {
  configure("ASK");
  PtyRun run(dir, {});
  // A reference, not a snapshot: the same t shows the later screens as the run goes on.
  const EmulatedTerminal& t = run.terminal();

  ASSERT_TRUE(showsRow(run, 15, "Delete Message #1 (Y/N) ?")) << t.rowText(15);
  EXPECT_EQ(t.rowText(7), "Searching #1 General for UNWANTED Messages...");
  EXPECT_EQ(t.rowText(9), "Found Message #1");
  EXPECT_EQ(t.rowText(10), "To     : SPAM KING");
  // Column 10 is where the value starts, after "To     : ". The matched value is white and blinks;
  // the value on the row below, which did not match, is yellow.
  EXPECT_EQ(t.cell(10, 10).foreground, kWhite);
  EXPECT_TRUE(t.cell(10, 10).blink);
  EXPECT_EQ(t.cell(10, 11).foreground, kYellow);
  EXPECT_EQ(t.rowText(13), "Matched: \"SPAM KING\" in To Field");
  EXPECT_EQ(t.cell(1, 13).foreground, kLightBlue);
  EXPECT_EQ(t.cell(20, 15).foreground, kLightCyan);  // "Y/N"
  EXPECT_EQ(t.cursorRow(), 15);
  // Columns count from 1 and the prompt has 25 characters, so the cursor waits just behind the
  // question mark.
  EXPECT_EQ(t.cursorColumn(), 26);
  run.send("n");

  // A match in the text puts the prompt two rows lower than a match in a field: "Matched" stays on
  // row 13, the line itself is on row 15 and the prompt on row 17.
  ASSERT_TRUE(showsRow(run, 17, "Delete Message #2 (Y/N) ?")) << t.rowText(17);
  EXPECT_EQ(t.rowText(13), "Matched: \"BUY NOW\" in the Following Line of Message Text:");
  EXPECT_EQ(t.rowText(15), "let us BUY NOW");
  EXPECT_EQ(t.cell(1, 15).foreground, kLightGrey);
  // "let us " takes seven columns, so the matched words begin at column 8.
  EXPECT_EQ(t.cell(8, 15).foreground, kLightRed);
  run.send("Y");
  ASSERT_TRUE(showsRow(run, 9, "Deleting Message #2")) << t.rowText(9);
  // After the yes the same line is drawn again in the deletion's colours: the match goes from
  // light red to white, the rest from light grey to light blue.
  EXPECT_EQ(t.cell(8, 15).foreground, kWhite);
  EXPECT_EQ(t.cell(1, 15).foreground, kLightBlue);

  ASSERT_TRUE(showsRow(run, 15, "Delete Message #3 (Y/N) ?")) << t.rowText(15);
  // Escape ends the scan at the prompt with exit code 0 and leaves message #3 undeleted.
  run.send("\x1b");
  ASSERT_EQ(run.finish(), 0) << run.errors();
  EXPECT_EQ(t.rowText(9), "Found Message #3");  // the report stays; no completion message
  EXPECT_EQ(statuses(), (std::vector<int>{0, 1, 0}));
  EXPECT_FALSE(fs::exists(dir / "ERRORS.LOG"));
}

TEST_F(ScanSessionTest, AutoRunShowsEachDeletionAndCompletes) {
  configure("AUTO");
  PtyRun run(dir, {});
  const EmulatedTerminal& t = run.terminal();
  ASSERT_TRUE(showsRow(run, 9, "Deleting Message #1")) << t.rowText(9);
  EXPECT_EQ(t.cell(10, 10).foreground, kWhite);
  EXPECT_FALSE(t.cell(10, 10).blink);
  EXPECT_EQ(t.rowText(13), "Matched: \"SPAM KING\" in To Field");
  // The screen for message #2 is not waited for; the totals and the statuses below prove its
  // deletion.
  ASSERT_TRUE(showsRow(run, 9, "Deleting Message #3")) << t.rowText(9);
  EXPECT_EQ(t.rowText(13), "Matched: \"SPAM KING\" in From Field");
  ASSERT_EQ(run.finish(), 0) << run.errors();
  EXPECT_EQ(t.rowText(12), "Search for UNWANTED Messages is Complete...");
  EXPECT_EQ(t.rowText(14), "Totals: 3 messages searched in 1 base (0 already deleted), 3 deleted.");
  // Each run has its own id in this line, so anyRunId() evens it out before the comparison.
  EXPECT_EQ(anyRunId(t.rowText(15)), kWayBackOfAnyRun);
  EXPECT_EQ(t.cursorRow(), 16);
  EXPECT_EQ(statuses(), (std::vector<int>{1, 1, 1}));
}

// Below the finished screen the line of totals is broken at its blanks to fit the terminal's
// width, whatever it is; a transcript keeps it as one line.
TEST_F(ScanSessionTest, TheTotalsWrapAtWordsOnATerminalAndStayOneLineInATranscript) {
  BoardPlan board;
  board.bases = {BasePlan{.name = "General",
                          .fileName = "GENERAL",
                          .messages = {message("Spam King", "All", "again")}},
                 BasePlan{.name = "Sysop", .fileName = "SYSOP"}};
  writeConfiguration(dir / "postsift.cfg", {.boardDirectory = directoryOf(dir / "board"),
                                            .actionMode = "AUTO",
                                            .users = {"spam king"},
                                            .skips = {"sysop"}});
  const std::string totals =
      "Totals: 1 message searched in 1 base (0 already deleted), 1 deleted; 1 base skipped.";
  struct Case {
    int columns;
    std::vector<std::string> rows;  // from row 14
  } cases[] = {
      {80,
       {"Totals: 1 message searched in 1 base (0 already deleted), 1 deleted; 1 base", "skipped."}},
      {100, {totals}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    // Every run deletes the message, so the board is written anew each time; otherwise the next
    // run would not find "0 already deleted, 1 deleted".
    writeBoard(dir / "board", board);
    PtyRun run(dir, {.columns = c.columns});
    const EmulatedTerminal& t = run.terminal();
    ASSERT_EQ(run.finish(), 0) << run.errors();
    EXPECT_EQ(t.rowText(12), "Search for UNWANTED Messages is Complete...");
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(t.rowText(14 + static_cast<int>(i)), c.rows[i]);
    }
    // The way back moves down with the totals: at 80 columns they fill rows 14 and 15, it stands
    // on row 16 and the cursor on row 17; at 100 columns each is one row higher.
    EXPECT_EQ(anyRunId(t.rowText(14 + static_cast<int>(c.rows.size()))), kWayBackOfAnyRun);
    EXPECT_EQ(t.cursorRow(), 15 + static_cast<int>(c.rows.size()));
    EXPECT_EQ(t.cursorColumn(), 1);
  }

  // Too narrow for the screen, a terminal gets the transcript: its totals are broken at their
  // blanks as well, not by the terminal in the middle of a word.
  writeBoard(dir / "board", board);
  PtyRun narrow(dir, {.columns = 60});
  ASSERT_EQ(narrow.finish(), 0) << narrow.errors();
  const EmulatedTerminal& t = narrow.terminal();
  // The transcript's opening lines come first, so the rows are counted from the first base's line;
  // the bound ends the search if that line never appears.
  int row = 1;
  while (row < 25 && !t.rowText(row).starts_with("Base #1 ")) ++row;
  // At 60 columns the first base's line breaks after 58 characters, as " deleted" would bring it
  // to 66.
  const std::vector<std::string> expected{
      "Base #1 General: 1 message searched (0 already deleted), 1", "deleted",
      "Base #2 Sysop: skipped", "Totals: 1 message searched in 1 base (0 already deleted), 1",
      "deleted; 1 base skipped."};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(t.rowText(row + static_cast<int>(i)), expected[i]) << narrow.output();
  }
  // The way back follows whole, for the terminal to wrap: a command broken at a blank would be
  // pasted as two.
  const std::string narrowOutput = anyRunId(narrow.output());
  const std::size_t wayBack = narrowOutput.find(kWayBackOfAnyRun);
  ASSERT_NE(wayBack, std::string::npos) << narrowOutput;
  // The search starts at the way back, so the closing line must come after it.
  EXPECT_NE(narrowOutput.find("End of run: completed.", wayBack), std::string::npos)
      << narrowOutput;

  writeBoard(dir / "board", board);
  PtyRun batch(dir, {.outputToPipe = true, .input = ""});
  ASSERT_EQ(batch.finish(), 0) << batch.errors();
  // The line breaks on both sides of the totals prove that they are one unbroken line, directly
  // followed by the way back and the end of the run.
  EXPECT_NE(anyRunId(batch.output())
                .find("\n" + totals + "\n" + kWayBackOfAnyRun + "\nEnd of run: completed.\n"),
            std::string::npos)
      << batch.output();
}

}  // namespace
}  // namespace postsift::testing
