// The terminal's own conventions, as the real binary on a pseudo-terminal meets them: a
// terminal that cannot show the screen gets the plain transcript after a line that says why,
// NO_COLOR takes the colour away but not the layout, and the shell's prompt never lands glued
// to what the run wrote.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "board_plan/board_plan.h"
#include "terminal/pty_run.h"
#include "terminal/pty_test.h"

namespace postsift::testing {
namespace {

class ConventionsTest : public PtyTest {
 protected:
  // One base with one message from a listed user, scanned in ASK mode.
  void writeAskBoard() const {
    writeGeneralBoard({message("Spam", "All", "buy")},
                      {.fieldMode = "BOTH", .actionMode = "ASK", .users = {"spam"}});
  }
  static bool shows(const PtyRun& run, const std::string& text) {
    for (int row = 1; row <= run.terminal().rows(); ++row) {
      if (run.terminal().rowText(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(ConventionsTest, ATerminalThatCannotShowTheScreenGetsPlainLinesAfterSayingWhy) {
  const std::string plain = ": the run is written as plain lines.";
  struct Case {
    const char* what;
    std::vector<std::string> environment;
    int columns, rows;
    std::string why;
  } cases[] = {
      {"no TERM",
       {"TERM"},
       80,
       25,
       "postsift: TERM is not set, so the terminal's controls are unknown" + plain},
      {"an empty TERM",
       {"TERM="},
       80,
       25,
       "postsift: TERM is not set, so the terminal's controls are unknown" + plain},
      {"TERM=dumb",
       {"TERM=dumb"},
       80,
       25,
       "postsift: TERM is dumb, a terminal without cursor controls" + plain},
      {"50x12",
       {},
       50,
       12,
       "postsift: the terminal is 50x12, smaller than the screen's 80x25" + plain},
      {"80x24",
       {},
       80,
       24,
       "postsift: the terminal is 80x24, smaller than the screen's 80x25" + plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeAskBoard();
    PtyRun run(dir, {.columns = c.columns, .rows = c.rows, .environment = c.environment});
    // The prompt is on its own line, and the answer is one key, as on the screen.
    ASSERT_TRUE(run.waitUntil([&] { return run.output().find("(Y/N)") != std::string::npos; }))
        << run.output();
    // A key typed before the prompt's wait begins is dropped as typed ahead: typed again until
    // the run ends.
    const auto ended = [&] { return run.output().find("End of run:") != std::string::npos; };
    for (int tries = 0; tries < 100 && !ended(); ++tries) {
      run.send("y");
      run.waitUntil(ended, std::chrono::milliseconds(200));
    }
    ASSERT_EQ(run.finish(), 0) << run.errors();
    EXPECT_EQ(statuses(), std::vector<int>{1});
    const std::string& out = run.output();
    EXPECT_TRUE(out.starts_with(c.why + "\r\nPOSTSIFT, v2.60 (04-06-96)\r\n")) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    EXPECT_NE(out.find("\r\nFound Message #1\r\n"), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("End of run: completed.\r\n")) << out;
    // The waits are kept: someone watches this terminal.
    ASSERT_TRUE(run.recordedWaits().has_value());
    EXPECT_GT(run.recordedWaits()->count, 0u);
  }
}

TEST_F(ConventionsTest, NoColorKeepsTheLayoutAndShowsTheHitInReverse) {
  for (const char* setting : {"NO_COLOR=1", "NO_COLOR="}) {
    SCOPED_TRACE(setting);
    const bool colourless = std::string(setting) != "NO_COLOR=";
    writeAskBoard();
    PtyRun run(dir, {.environment = {setting}});
    ASSERT_TRUE(run.waitUntil([&] { return shows(run, "(Y/N) ?"); })) << run.errors();
    const EmulatedTerminal& t = run.terminal();
    EXPECT_EQ(t.rowText(9), "Found Message #1");
    bool coloured = false;
    int hitRow = 0;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const TerminalCell cell = t.cell(column, row);
        coloured = coloured || cell.foreground >= 0 || cell.background >= 0;
      }
      if (hitRow == 0 && t.rowText(row).starts_with("From   : SPAM")) hitRow = row;
    }
    EXPECT_EQ(coloured, !colourless);
    ASSERT_NE(hitRow, 0);
    const int hit = 10;  // the matched name, after its label
    if (colourless) {
      // The matched name in reverse, its label not.
      for (int column = hit; column < hit + 4; ++column)
        EXPECT_TRUE(t.cell(column, hitRow).reverse);
      EXPECT_FALSE(t.cell(1, hitRow).reverse);
      EXPECT_TRUE(t.cell(1, 1).bold);  // the banner's label colour is bright
    }
    run.send("\x1b");
    ASSERT_EQ(run.finish(), 0) << run.errors();
  }
}

TEST_F(ConventionsTest, TheShellPromptStartsAFreshLineBelowWhatWasWritten) {
  struct Case {
    const char* what;
    bool board;
    int exitCode;
  } cases[] = {
      {"ESC at the prompt", true, 0}, {"Ctrl-C at the prompt", true, 255}, {"an error", false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir / "ERRORS.LOG");
    if (c.board) writeAskBoard();
    PtyRun run(dir, {.arguments = {c.board ? "postsift.cfg" : "missing.cfg"}});
    if (c.board) {
      ASSERT_TRUE(run.waitUntil([&] { return shows(run, "(Y/N) ?"); })) << run.errors();
      if (c.exitCode == 255) {
        run.signal(SIGINT);
      } else {
        run.send("\x1b");
      }
    }
    ASSERT_EQ(run.finish(), c.exitCode) << run.errors();
    const EmulatedTerminal& t = run.terminal();
    EXPECT_EQ(t.cursorColumn(), 1);
    EXPECT_GT(t.cursorRow(), 1);
    for (int row = t.cursorRow(); row <= t.rows(); ++row) EXPECT_EQ(t.rowText(row), "") << row;
  }
}

// A batch run's standard error lines stand where they happened in a log that takes both
// streams: the transcript's last line stays last.
TEST_F(ConventionsTest, ABatchLogKeepsStandardErrorInPlaceAndTheLastLineLast) {
  BoardPlan board;
  board.bases = {BasePlan{.name = "General", .fileName = "GENERAL", .messages = {}},
                 BasePlan{.name = "Sale", .fileName = "SALE", .messages = {}}};
  writeBoard(dir / "board", board);
  writeConfiguration(dir / "postsift.cfg",
                     {.boardDirectory = directoryOf(dir / "board"), .actionMode = "AUTO"});
  // A header file that cannot be opened as one: the base is passed over with a line.
  std::filesystem::remove(dir / "board" / "msgs" / "GENERAL.hdr");
  std::filesystem::create_directory(dir / "board" / "msgs" / "GENERAL.hdr");
  writeFile(dir / "postsift.log", "an earlier night\n");
  const std::string command = "cd '" + dir.string() + "' && '" + POSTSIFT_BINARY +
                              "' postsift.cfg >> postsift.log 2>&1 </dev/null";
  // A base passed over leaves the search incomplete: exit code 10.
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 10);
  std::ifstream file(dir / "postsift.log", std::ios::binary);
  const std::string log{std::istreambuf_iterator<char>(file), {}};
  const std::size_t passedOver = log.find("postsift: base #1 passed over: ");
  const std::size_t second = log.find("Searching #2 Sale");
  ASSERT_NE(passedOver, std::string::npos) << log;
  ASSERT_TRUE(log.starts_with("an earlier night\n")) << log;
  EXPECT_TRUE(afterRunLine(log.substr(17)).starts_with("POSTSIFT, v2.60")) << log;
  EXPECT_LT(passedOver, second) << log;
  EXPECT_TRUE(log.ends_with("End of run: completed; incomplete: 1 base passed over.\n")) << log;
}

}  // namespace
}  // namespace postsift::testing
