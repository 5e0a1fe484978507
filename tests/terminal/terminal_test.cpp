// The real binary on a pseudo-terminal, its screen read by a terminal emulator.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <ctime>
#include <regex>

#include "bbs/layout.h"
#include "board_plan/board_plan.h"
#include "support/error_log.h"
#include "terminal/pty_run.h"
#include "terminal/pty_test.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;

using namespace ansi;

const std::string kCompletion = "Search for UNWANTED Messages is Complete...";
// The line of totals of a run over a board with no base, in AUTO: nothing is kept by an answer.
const std::string kEmptyBoardTotals =
    "Totals: 0 messages searched in 0 bases (0 already deleted), 0 deleted.";

// A ShortString in a fixed slot: its length byte, then its characters.
void putShortString(std::string& record, std::size_t offset, const std::string& value) {
  record[offset] = static_cast<char>(value.size());
  record.replace(offset + 1, value.size(), value);
}

std::string dateLine() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return "Date : " + std::to_string(local.tm_mon + 1) + "/" + std::to_string(local.tm_mday) + "/" +
         std::to_string(local.tm_year + 1900);
}

bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

class TerminalTest : public PtyTest {
 protected:
  // A board with no message bases, and a configuration that points at it.
  void writeEmptyBoard() {
    std::string system(9471, '\0');
    putShortString(system, 0, dir.string() + "/");
    putShortString(system, 164, dir.string() + "/msgs/");
    writeFile(dir / "renegade.dat", system);
    writeFile(dir / "mbases.dat", "");
    writeConfiguration(dir / "postsift.cfg", {.fieldMode = "BOTH", .actionMode = "AUTO"});
  }

  // A board with one base of `count` messages from a listed user, scanned in ASK mode.
  void writeAskBoard(std::size_t count) const {
    writeGeneralBoard(std::vector<MessagePlan>(count, message("Spam", "All", "buy")),
                      {.fieldMode = "BOTH", .actionMode = "ASK", .users = {"spam"}});
  }

  // The date line of an entry written during the run (which may have crossed midnight).
  static bool isDateOfRun(const std::string& line, const std::string& before) {
    return line == before || line == dateLine();
  }

  // Waits until the reading line of the configuration shows and the run is in its first wait.
  static void awaitFirstWait(PtyRun& run) {
    ASSERT_TRUE(run.waitUntil([&] {
      return run.terminal().rowText(7).starts_with("Reading POSTSIFT.CFG...");
    })) << run.terminal().rowText(7);
    ASSERT_TRUE(run.awaitHeld());
  }
};

struct Size {
  int columns;
  int rows;
};
void PrintTo(const Size& size, std::ostream* out) {
  *out << size.columns << "x" << size.rows;
}

class TerminalSizeTest : public TerminalTest, public ::testing::WithParamInterface<Size> {};

TEST_P(TerminalSizeTest, ACompleteRunShowsBannerStatusAndCompletionAndLeavesTheCursorOnRow14) {
  writeEmptyBoard();
  PtyOptions options;
  options.columns = GetParam().columns;
  options.rows = GetParam().rows;
  options.holdFirstWait = true;
  PtyRun run(dir, options);
  awaitFirstWait(run);
  const termios during = run.modes();
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u) << "keys read one by one, without echo";
  EXPECT_NE(during.c_lflag & ISIG, 0u) << "Ctrl-C still raises SIGINT";
  run.send("keys typed during the run\x1b[A\r");

  ASSERT_EQ(run.finish(), 0) << run.errors();
  const EmulatedTerminal& t = run.terminal();
  EXPECT_EQ(t.rowText(1), "POSTSIFT, v2.60 (04-06-96)");
  for (int column = 1; column <= 26; ++column) {
    EXPECT_EQ(t.cell(column, 1).foreground, column <= 16 ? kLightBlue : kLightCyan) << column;
    EXPECT_EQ(t.cell(column, 1).background, kBlack) << column;
  }
  EXPECT_EQ(t.rowText(7), "Reading RENEGADE.DAT...");
  for (int column = 1; column <= 23; ++column) {
    EXPECT_EQ(t.cell(column, 7).foreground, kYellow) << column;
  }
  EXPECT_EQ(t.rowText(12), kCompletion);
  EXPECT_EQ(t.cell(1, 12).foreground, kLightGrey);
  // Below what the screen shows once finished, the totals, on the row the cursor was left on.
  EXPECT_EQ(t.rowText(14), kEmptyBoardTotals);
  for (int row = 2; row <= t.rows(); ++row) {
    if (row != 7 && row != 12 && row != 14) {
      EXPECT_EQ(t.rowText(row), "") << row;
    }
  }
  EXPECT_EQ(t.cursorColumn(), 1);
  EXPECT_EQ(t.cursorRow(), 15);
  EXPECT_EQ(t.scrolledLines(), 0);

  const std::string& bytes = run.output();
  // The terminal may add a CR of its own before the line feed.
  const std::size_t tail = bytes.rfind("\x1b[0m" + kEmptyBoardTotals + "\r");
  ASSERT_NE(tail, std::string::npos);
  EXPECT_TRUE(
      std::regex_match(bytes.substr(tail + 4 + kEmptyBoardTotals.size()), std::regex("\r+\n")))
      << "the shell's prompt in its own colours, on a fresh line";
  const std::string frames = bytes.substr(0, tail);
  EXPECT_EQ(frames.find('\n'), std::string::npos) << "no line feed: the frames never scroll";
  EXPECT_EQ(bytes.find("\x1b[?"), std::string::npos) << "no private modes, no alternate screen";
  EXPECT_FALSE(fs::exists(dir / "ERRORS.LOG"));
  EXPECT_EQ(run.errors(), "");
  EXPECT_TRUE(sameModes(run.modes(), run.modesBefore()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalSizeTest,
                         ::testing::Values(Size{80, 25}, Size{100, 30}, Size{132, 40}),
                         [](const auto& info) {
                           return std::to_string(info.param.columns) + "x" +
                                  std::to_string(info.param.rows);
                         });

TEST_F(TerminalTest, AMissingConfigurationEndsWithError2OnScreenAndInTheLog) {
  const std::string date = dateLine();
  PtyRun run(dir, {});
  ASSERT_EQ(run.finish(), 2) << run.errors();
  const EmulatedTerminal& t = run.terminal();
  // The entry starts at the cursor, right after the reading line.
  const std::string row7 = t.rowText(7);
  ASSERT_TRUE(row7.starts_with("Reading POSTSIFT.CFG...")) << row7;
  EXPECT_TRUE(isDateOfRun(row7.substr(23), date)) << row7;
  EXPECT_EQ(t.rowText(8), "Run-Time ERROR 2 Has Occurred");
  EXPECT_EQ(t.rowText(9), "DOS ERROR :File Not Found");
  EXPECT_EQ(t.rowText(10), "Address of error:");
  const std::string segment = t.rowText(11);
  const std::string offset = t.rowText(12);
  EXPECT_TRUE(std::regex_match(segment, std::regex("  Segment: [0-9A-F]{4}"))) << segment;
  EXPECT_TRUE(std::regex_match(offset, std::regex("  Offset:  [0-9A-F]{4}"))) << offset;
  EXPECT_EQ(t.rowText(13), "");  // the separator is for the log only
  EXPECT_EQ(t.cell(1, 8).foreground, kYellow) << "the entry in the colour current at the end";
  EXPECT_EQ(t.cursorColumn(), 1);
  EXPECT_EQ(t.cursorRow(), 13);

  const std::string log = errorLogText(dir / "ERRORS.LOG");
  const std::string logDate = log.substr(0, log.find('\r'));
  EXPECT_TRUE(isDateOfRun(logDate, date)) << log;
  EXPECT_EQ(maskedAddress(log), errorEntry(2, "DOS ERROR :File Not Found", logDate));
  // The log holds the address the console showed.
  EXPECT_NE(log.find("Address of error:\r\n" + segment + "\r\n" + offset + "\r\n"),
            std::string::npos)
      << log;
  EXPECT_TRUE(sameModes(run.modes(), run.modesBefore()));
}

// A break by Ctrl-C on the terminal, or by a terminating signal.
struct BreakWay {
  const char* name;
  std::string key;
  int signal;
};

void PrintTo(const BreakWay& way, std::ostream* out) {
  *out << way.name;
}

class BreakTest : public TerminalTest, public ::testing::WithParamInterface<BreakWay> {};

TEST_P(BreakTest, DuringTheFirstWaitEndsWith255AndATerminationEntryAndRestoresTheTerminal) {
  writeEmptyBoard();
  const std::string date = dateLine();
  PtyRun run(dir, {.holdFirstWait = true});
  awaitFirstWait(run);
  if (GetParam().signal != 0) {
    run.signal(GetParam().signal);
  } else {
    run.send(GetParam().key);
  }
  ASSERT_EQ(run.finish(), 255) << run.errors();
  const EmulatedTerminal& t = run.terminal();
  // Noticed at the next console write, the board's reading line: the entry at column 1 of row 7,
  // over the configuration's reading line.
  const std::string row7 = t.rowText(7);
  const std::string readingLine = "Reading POSTSIFT.CFG...";
  EXPECT_TRUE(row7 == date + readingLine.substr(date.size()) ||
              row7 == dateLine() + readingLine.substr(dateLine().size()))
      << row7;
  EXPECT_EQ(t.rowText(8), "Program Termination");
  EXPECT_EQ(t.rowText(9), "255");
  EXPECT_EQ(t.rowText(12), "") << "no completion message";
  EXPECT_EQ(t.cursorRow(), 10);

  const std::string log = errorLogText(dir / "ERRORS.LOG");
  const std::string logDate = log.substr(0, log.find('\r'));
  EXPECT_TRUE(isDateOfRun(logDate, date)) << log;
  EXPECT_EQ(log, logLines({logDate, "Program Termination", "255", kEntrySeparator}));

  EXPECT_TRUE(sameModes(run.modes(), run.modesBefore()));
  EXPECT_TRUE(run.echoes());
}

INSTANTIATE_TEST_SUITE_P(Ways, BreakTest,
                         ::testing::Values(BreakWay{"CtrlC", "\x03", 0},
                                           BreakWay{"SIGTERM", "", SIGTERM},
                                           BreakWay{"SIGHUP", "", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

// A signal that ends the process at once still leaves the terminal as it found it.
TEST_F(TerminalTest, AFatalSignalStillRestoresTheTerminal) {
  for (int fatal : {SIGQUIT, SIGSEGV}) {
    writeEmptyBoard();
    PtyRun run(dir, {.holdFirstWait = true});
    awaitFirstWait(run);
    run.signal(fatal);
    const int code = run.finish();
    EXPECT_TRUE(code != 0 && code != 255) << fatal << ": " << code;
    EXPECT_TRUE(sameModes(run.modes(), run.modesBefore())) << fatal;
    EXPECT_TRUE(run.output().ends_with("\x1b[0m")) << fatal;
  }
}

TEST_F(TerminalTest, AnErrorLogThatIsADirectoryEndsWithError105AndThePlatformReport) {
  fs::create_directory(dir / "ERRORS.LOG");
  PtyRun run(dir, {});
  ASSERT_EQ(run.finish(), 105) << run.errors();
  const EmulatedTerminal& t = run.terminal();
  EXPECT_EQ(t.rowText(8), "Run-Time ERROR 2 Has Occurred");
  const std::string report = t.rowText(13);
  EXPECT_TRUE(
      std::regex_match(report, std::regex("Runtime error 105 at [0-9A-F]{4}:[0-9A-F]{4}\\.")))
      << report;
  EXPECT_EQ(t.cursorRow(), 14);
  EXPECT_TRUE(fs::is_directory(dir / "ERRORS.LOG"));
  EXPECT_TRUE(fs::is_empty(dir / "ERRORS.LOG"));
  EXPECT_TRUE(sameModes(run.modes(), run.modesBefore()));
}

TEST_F(TerminalTest, OutputThatIsNoTerminalGetsAPlainTranscript) {
  writeEmptyBoard();
  PtyRun run(dir, {.outputToPipe = true});
  ASSERT_EQ(run.finish(), 0) << run.errors();
  EXPECT_EQ(afterRunLine(run.output()),
            "POSTSIFT, v2.60 (04-06-96)\n"
            "Reading POSTSIFT.CFG...\n"
            "Reading RENEGADE.DAT...\n"
            "Search for UNWANTED Messages is Complete...\n" +
                kEmptyBoardTotals +
                "\n"
                "End of run: completed.\n");
  EXPECT_EQ(run.output().find('\x1b'), std::string::npos);
  EXPECT_EQ(run.terminalBytes(), "");
}

// Each key the operator types at the ASK prompt arrives whole: an arrow key or a character
// of several bytes keeps the message like any other key, Y deletes, a lone ESC ends the run.
TEST_F(TerminalTest, KeysAtTheAskPromptArriveWhole) {
  writeAskBoard(4);
  PtyRun run(dir, {});
  const std::string answers[] = {"\x1b[B", "\xc3\xa9", "y", "\x1b"};
  for (int i = 0; i < 4; ++i) {
    const std::string found = "Found Message #" + std::to_string(i + 1);
    ASSERT_TRUE(run.waitUntil([&] { return run.terminal().rowText(9) == found; })) << found << "\n"
                                                                                   << run.errors();
    run.send(answers[i]);
  }
  ASSERT_EQ(run.finish(), 0) << run.errors();
  EXPECT_EQ(run.terminal().rowText(9), "Found Message #4");
  EXPECT_NE(run.terminal().rowText(12), kCompletion);
  EXPECT_EQ(statuses(), (std::vector<int>{0, 0, 1, 0}));
  EXPECT_TRUE(sameModes(run.modes(), run.modesBefore()));
}

// Piped answers are taken byte by byte, and their end ends the run like ESC, but as a search
// left incomplete.
TEST_F(TerminalTest, PipedAnswersAreOneKeyPerByte) {
  writeAskBoard(4);
  PtyOptions options;
  options.input = "\xc3\xa9y";
  PtyRun run(dir, options);
  ASSERT_EQ(run.finish(), 10) << run.errors();
  EXPECT_EQ(run.terminal().rowText(9), "Found Message #4");
  EXPECT_EQ(statuses(), (std::vector<int>{0, 0, 1, 0}));
}

TEST_F(TerminalTest, AResizedTerminalIsDrawnAfreshAtItsNewSize) {
  writeEmptyBoard();
  PtyRun run(dir, {.holdFirstWait = true});
  awaitFirstWait(run);
  run.resize(30, 20);
  ASSERT_EQ(run.finish(), 0) << run.errors();
  const EmulatedTerminal& t = run.terminal();
  EXPECT_EQ(t.rowText(1), "POSTSIFT, v2.60 (04-06-96)");
  EXPECT_EQ(t.rowText(7), "Reading RENEGADE.DAT...");
  EXPECT_EQ(t.rowText(12), kCompletion.substr(0, 30));
  // The totals are broken at their blanks to the narrower rows below.
  EXPECT_EQ(t.rowText(14), "Totals: 0 messages searched");
  EXPECT_EQ(t.rowText(15), "in 0 bases (0 already");
  EXPECT_EQ(t.rowText(16), "deleted), 0 deleted.");
  for (int row = 2; row <= 20; ++row) {
    if (row != 7 && row != 12 && (row < 14 || row > 16)) {
      EXPECT_EQ(t.rowText(row), "") << row;
    }
  }
  EXPECT_EQ(t.cursorColumn(), 1);
  EXPECT_EQ(t.cursorRow(), 17);
  EXPECT_EQ(t.scrolledLines(), 0);
}

}  // namespace
}  // namespace postsift::testing
