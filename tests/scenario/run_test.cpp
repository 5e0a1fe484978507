// Whole runs through start-up, configuration, completion and the exit handler.
#include <gtest/gtest.h>

#include <regex>

#include "board_plan/board_plan.h"
#include "platform/core/break_flag.h"
#include "platform/files/files.h"
#include "platform/host/run_process.h"
#include "run/configuration.h"
#include "run/screen_layout.h"
#include "support/error_log.h"
#include "support/scenario.h"
#include "text/normalize.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;

// The fixture itself writes no configuration, so a test that calls run() without preparing one
// meets the missing-file path.
class RunTest : public ScenarioTest {
 protected:
  // Board and configuration belong together: the configuration has to name the directory the board
  // was written to. The plan has no bases, so a run gets through start-up and completion without
  // visiting a message.
  void writeEmptyBoard() {
    writeBoard(dir / "board", BoardPlan{});
    writeConfiguration("postsift.cfg", {.boardDirectory = directoryOf(dir / "board")});
  }
};

TEST_F(RunTest, CompletesOnAnEmptyBoard) {
  writeEmptyBoard();
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.row(1), "POSTSIFT, v2.60 (04-06-96)");
  EXPECT_EQ(r.attr(1, 1), labelColor);
  // attr takes the column first, then the row. The version text fills columns 1 to 15, column 16
  // is the blank, and the parenthesised date runs from 17 to 26, so these checks pin both ends of
  // the colour change.
  EXPECT_EQ(r.attr(16, 1), labelColor);
  EXPECT_EQ(r.attr(17, 1), numberColor);
  EXPECT_EQ(r.attr(26, 1), numberColor);
  // The reading line of the system record overwrote the shorter configuration line.
  EXPECT_EQ(r.row(7), "Reading " + upcaseText((dir / "board").string()).str() + "/RENEGADE.DAT...");
  EXPECT_EQ(r.attr(1, 7), valueColor);
  for (int row : {2, 3, 4, 5, 6, 8, 9, 10, 11, 13, 24}) EXPECT_EQ(r.row(row), "") << row;
  EXPECT_EQ(r.row(12), "Search for UNWANTED Messages is Complete...");
  EXPECT_EQ(r.attr(1, 12), plainColor);
  EXPECT_EQ(r.screen.column(), 1);
  EXPECT_EQ(r.screen.row(), 14);
  EXPECT_EQ(r.screen.attribute(), plainColor);
  // One wait follows each of the two reading lines, the configuration's and the system record's.
  EXPECT_EQ(r.waits, (std::vector<unsigned>{1000, 1000}));
  EXPECT_FALSE(fs::exists("ERRORS.LOG"));
  EXPECT_EQ(platform::fileOpenMode, 2);  // put back
  EXPECT_EQ(r.filesOpenAtEnd, 0);
}

TEST_F(RunTest, MissingConfigurationEndsWithCode2AndALogEntry) {
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 2);
  // The handler writes from where the cursor stands. Here that is just after the reading line, so
  // the date shares its row.
  EXPECT_EQ(r.row(7), "Reading POSTSIFT.CFG...Date : 3/7/1999");
  EXPECT_EQ(r.row(8), "Run-Time ERROR 2 Has Occurred");
  EXPECT_EQ(r.row(9), "DOS ERROR :File Not Found");
  EXPECT_EQ(r.row(10), "Address of error:");
  // The address is checked by shape only, four upper-case hexadecimal digits for each half.
  EXPECT_TRUE(std::regex_match(r.row(11), std::regex("  Segment: [0-9A-F]{4}")));
  EXPECT_TRUE(std::regex_match(r.row(12), std::regex("  Offset:  [0-9A-F]{4}")));
  EXPECT_EQ(r.row(13), "");                           // the separator goes to the log only
  EXPECT_EQ(r.waits, (std::vector<unsigned>{1000}));  // no wait after a run-time error entry
  EXPECT_EQ(maskedAddress(errorLogText()), errorEntry(2, "DOS ERROR :File Not Found"));
}

TEST_F(RunTest, MissingDirectoryOfTheConfigurationIsCode3) {
  RunResult r = run({"nowhere/my.cfg"});
  EXPECT_EQ(r.exitCode, 3);
  // The reading line takes 25 characters, 8 for "Reading ", 14 for the path and 3 dots, so the
  // 26th is the first letter of the handler's date.
  EXPECT_EQ(r.row(7).substr(0, 26), "Reading NOWHERE/MY.CFG...D");
}

TEST_F(RunTest, ThePathIsTakenWholeBlanksAndControlCharactersIncluded) {
  writeEmptyBoard();
  fs::rename("postsift.cfg", "my board.cfg");
  EXPECT_EQ(run({"my board.cfg"}).exitCode, 0);
  // Cut at a blank, it would have been another file: here none.
  for (const char* path : {"my board.cfg\tother", " my board.cfg", "my board.cfg\x01"}) {
    // Each variant would turn into the existing "my board.cfg" and give 0 if the program cut it at
    // the tab, trimmed the blank or dropped the control character. Code 2 shows that the name was
    // left alone.
    EXPECT_EQ(run({path}).exitCode, 2) << ::testing::PrintToString(path);
  }
}

TEST_F(RunTest, ArgumentsNotUnderstoodEndTheRunBeforeAnythingIsShownOrRead) {
  writeEmptyBoard();
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--bogus"},
                                                    {"postsift.cfg", "other.cfg"},
                                                    {""},
                                                    {"postsift.cfg", "-x"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    RunResult r = run(arguments);
    // A missing file also gives 2, so the code alone proves little. The blank first row, the
    // absence of waits and the missing log tell a refused argument from a run-time error.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.row(1), "");
    EXPECT_TRUE(r.waits.empty());
    ASSERT_FALSE(r.diagnostics.empty());
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(r.diagnostics[0].rfind("postsift: ", 0), 0u) << r.diagnostics[0];
    EXPECT_FALSE(fs::exists("ERRORS.LOG"));
  }
  RunResult help = run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.row(1), "");
  EXPECT_TRUE(help.diagnostics.empty());
}

TEST_F(RunTest, LongArgumentIsOpenedWholeAndShownCutTo80) {
  // 86 characters with a blank, all of them the file's name. Its first 79 name a file that
  // would be refused, so a path cut as DOS cuts it cannot pass.
  const std::string name = std::string(40, 'c') + " " + std::string(45, 'd');
  writeEmptyBoard();
  fs::rename("postsift.cfg", name);
  // The decoy has to be written after the rename, under the first 79 characters of the name. Its
  // field mode BTOH is refused with code 106, so an exit code of 0 means the long name was opened.
  writeConfiguration(name.substr(0, 79), {.fieldMode = "BTOH"});
  std::string row7, row8;
  // Row 7 is reused by the board's reading line, so both rows are copied during the first wait. A
  // wait is already in clock.waits when onWait is called, so the size is 1 at that moment.
  clock.onWait = [&](unsigned) {
    if (clock.waits.size() > 1) return;
    row7 = currentEnvironmentScreen().trimmedRow(7);
    row8 = currentEnvironmentScreen().trimmedRow(8);
  };
  RunResult r = run({name});
  EXPECT_EQ(r.exitCode, 0);
  // The whole line is 8 + 80 + 3 = 91 characters. Row 7 takes 80 of them, and row 8 gets the
  // remaining 11: eight letters D and the three dots.
  const std::string shown = "Reading " + upcaseText(name).str().substr(0, 80) + "...";
  EXPECT_EQ(row7, shown.substr(0, 80));
  EXPECT_EQ(row8, shown.substr(80));
  EXPECT_FALSE(fs::exists("ERRORS.LOG"));
}

TEST_F(RunTest, AnArgumentInUtf8IsShownInCodePage437WhereItCanBe) {
  // In code page 437 the u with umlaut is the single byte 81 hex, and upper-casing leaves that
  // byte as it is. The reading line shows the name in capitals, while the refusal keeps the case
  // of the argument.
  const struct {
    std::string argument;
    std::string reading;  // the cells of the reading line and of the refusal
    std::string refusal;
  } cases[] = {
      {"gr\xC3\xBCn.cfg", "GR\x81N.CFG", "gr\x81n.cfg"},
      {"\xC5\x81ukasz.cfg", "\xC5\x81UKASZ.CFG", "\xC5\x81ukasz.cfg"},  // no such letter: bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    // The name in UTF-8 on either host, as the argument gives it.
    writeConfiguration(std::u8string(c.argument.begin(), c.argument.end()), {.fieldMode = "BTOH"});
    std::string reading;
    clock.onWait = [&](unsigned) {
      if (clock.waits.size() == 1) reading = currentEnvironmentScreen().trimmedRow(7);
    };
    RunResult r = run({c.argument});
    EXPECT_EQ(r.exitCode, 106);
    EXPECT_EQ(reading, "Reading " + c.reading + "...");
    EXPECT_EQ(r.screen.rowText(9).rfind(c.refusal + " line 2: ", 0), 0u) << r.screen.rowText(9);
  }
}

TEST_F(RunTest, BreakDuringTheFirstWaitEndsWith255AndATerminationEntry) {
  writeEmptyBoard();
  clock.onWait = [this](unsigned) {
    // Only the first wait asks for a break; the handler's own wait must not ask for another.
    if (clock.waits.size() == 1) platform::requestBreak();
  };
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 255);
  // Noticed at the next console write: the board's reading line, before its first character.
  EXPECT_EQ(r.row(7), "Date : 3/7/1999T.CFG...");
  EXPECT_EQ(r.row(8), "Program Termination");
  EXPECT_EQ(r.row(9), "255");
  EXPECT_EQ(r.waits, (std::vector<unsigned>{1000, 1000}));  // the handler's wait
  EXPECT_EQ(errorLogText(),
            logLines({"Date : 3/7/1999", "Program Termination", "255", kEntrySeparator}));
}

TEST_F(RunTest, ABreakAskedForBeforeTheRunStartsEndsItBeforeAnythingIsDeleted) {
  writeBoard(dir / "board",
             BoardPlan{.bases = {BasePlan{.name = "General",
                                          .fileName = "GENERAL",
                                          .messages = {message("Spam King", "All", "Hi")}}}});
  writeConfiguration(
      "postsift.cfg",
      {.boardDirectory = directoryOf(dir / "board"), .actionMode = "auto", .users = {"spam king"}});
  breakBeforeRun = true;
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 255);
  // The sender matches the configured user and the mode is AUTO, so a scan that had started would
  // have turned this status into 1.
  EXPECT_EQ(headerStatuses(dir / "board" / "msgs" / "GENERAL.hdr"), std::vector<int>{0});
  EXPECT_EQ(errorLogText(),
            logLines({"Date : 3/7/1999", "Program Termination", "255", kEntrySeparator}));
}

TEST_F(RunTest, AppendsToTheLogAndCutsAtACtrlZNearItsEnd) {
  const std::string old = std::string(300, 'o') + "\r\n";
  // What stays of the old text, and what comes before the entry: a line that the cut (or a
  // hand) left without its line end is ended first.
  const struct {
    std::string before;
    std::string kept;
  } cases[] = {
      {old, old},
      {old + "ab\x1A" + "cd\x1A\r\n", old + "ab\r\n"},
      {old + "\x1A", old},
      {"\x1A junk", ""},
      // The Ctrl-Z at the first byte looked at: the byte before it ends the old text.
      {"q\x1A" + std::string(127, 'z'), "q\r\n"},
      // A Ctrl-Z further back than the last 128 bytes is old text and stays.
      {"x\x1A" + std::string(200, 'y'), "x\x1A" + std::string(200, 'y') + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept);
    writeFile("ERRORS.LOG", c.before);
    run();
    const std::string text = errorLogText();
    EXPECT_EQ(text.substr(0, c.kept.size()), c.kept);
    EXPECT_EQ(text.substr(c.kept.size(), 7), "Date : ");
  }
}

TEST_F(RunTest, UnopenableLogEndsWithError105AndThePlatformReport) {
  // A directory of that name cannot be opened as a file, so the handler itself fails while
  // reporting error 2. The exit code becomes 105, but the report of the first error stays on the
  // screen.
  fs::create_directory("ERRORS.LOG");
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 105);
  EXPECT_EQ(r.row(8), "Run-Time ERROR 2 Has Occurred");
  // Only the 11 characters of the label are tested here; the offset may have any value.
  EXPECT_EQ(r.row(12), "  Offset:  " + r.row(12).substr(11));
  EXPECT_TRUE(
      std::regex_match(r.row(13), std::regex("Runtime error 105 at [0-9A-F]{4}:[0-9A-F]{4}\\.")))
      << r.row(13);
  EXPECT_TRUE(fs::is_directory("ERRORS.LOG"));
  EXPECT_TRUE(fs::is_empty("ERRORS.LOG"));
}

TEST_F(RunTest, ConfigurationLinesCapacitiesAndCounts) {
#ifndef _WIN32
  fs::create_directory("C:");  // the drive, linked as a directory; Windows has its own
#endif
  writeFile("postsift.cfg",
            configText({"C:\\BBS", " From\t", "ask ", " +2 ", std::string(36, 'n'), "Jane Doe",
                        "$1", std::string(25, 'w'), "1", "sysopSysop"}));
  RunResult r = run();
  const ScanSettings& s = scanSettings;
  EXPECT_EQ(s.bbsDirectory, "C:\\BBS");
  EXPECT_EQ(s.fieldMode, "FROM");
  EXPECT_EQ(s.actionMode, "ASK");
  ASSERT_EQ(s.userCount, 2);
  EXPECT_EQ(s.userNames[0], std::string(36, 'N'));
  EXPECT_EQ(s.userNames[1], "JANE DOE");
  ASSERT_EQ(s.wordCount, 1);
  EXPECT_EQ(s.searchWords[0], std::string(25, 'W'));
  ASSERT_EQ(s.skipCount, 1);
  EXPECT_EQ(s.skipBaseNames[0], "SYSOPSYSOP");
  EXPECT_EQ(r.exitCode, 2);  // C:\BBSrenegade.dat is not there
#ifndef _WIN32
  fs::remove("C:");
  EXPECT_EQ(run().exitCode, 3);  // nor is the drive
#endif
}

TEST_F(RunTest, CtrlZEndsTheTextAndCountsItCutOffAreZero) {
  // The 2 and the x lie behind the Ctrl-Z; were they read, the user count would not be 0. The 2
  // needs its own literal, or it would become part of the escape.
  writeFile("postsift.cfg",
            "dir/\r\nto \r\nauto\r\x1A"
            "2\r\nx\r\n");
  run();
  EXPECT_EQ(scanSettings.bbsDirectory, "dir/");
  EXPECT_EQ(scanSettings.fieldMode, "TO");
  EXPECT_EQ(scanSettings.userCount, 0);
  EXPECT_EQ(scanSettings.wordCount, 0);
  EXPECT_EQ(scanSettings.skipCount, 0);
}

TEST_F(RunTest, LineFeedAloneEndsALineToo) {
  writeFile("postsift.cfg", "dir/\nboth\nask\n1\njoe\n0\n0\n");
  run();
  EXPECT_EQ(scanSettings.bbsDirectory, "dir/");
  EXPECT_EQ(scanSettings.userCount, 1);
  EXPECT_EQ(scanSettings.userNames[0], "JOE");
}

TEST_F(RunTest, ListsHoldUpTo255EntriesEachAndEveryOneIsRead) {
  std::vector<std::string> lines = {"", "both", "ask"};
  for (const char* prefix : {"user ", "word ", "b"}) {
    lines.push_back("255");
    // Entries are numbered from 1 in the file but stored from index 0, hence the i + 1 in the
    // checks below. The longest, such as "word 255" and "b255", stay below the cutting lengths.
    for (int i = 1; i <= 255; ++i) lines.push_back(prefix + std::to_string(i));
  }
  lines.push_back("a line after the last list");
  writeFile("postsift.cfg", configText(lines));
  run();
  const ScanSettings& s = scanSettings;
  ASSERT_EQ(s.userCount, 255);
  ASSERT_EQ(s.wordCount, 255);
  ASSERT_EQ(s.skipCount, 255);
  for (int i = 0; i < 255; ++i) {
    EXPECT_EQ(s.userNames[i], "USER " + std::to_string(i + 1));
    EXPECT_EQ(s.searchWords[i], "WORD " + std::to_string(i + 1));
    EXPECT_EQ(s.skipBaseNames[i], "B" + std::to_string(i + 1));
  }
}

}  // namespace
}  // namespace postsift::testing
