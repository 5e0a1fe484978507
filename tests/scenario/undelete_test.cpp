// DELETED.LOG and --undelete as a sysop uses them: runs that delete and write their lines, and
// undeletes that set the deleted bit back only where the record is still the one deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "bbs/layout.h"
#include "bbs/records.h"
#include "board_plan/board_plan.h"
#include "journal/deletion_log.h"
#include "platform/core/break_flag.h"
#include "support/error_log.h"
#include "support/journal.h"
#include "support/scenario.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;
constexpr std::size_t kHeader = layout::header::kSize;
constexpr std::size_t kStatus = layout::header::kStatusOffset;

const std::string kReminder =
    "The users and words that deleted them will delete them again on the next run unless the "
    "configuration changes.\n";

// Board strings that would shift a field or act on a terminal if written bare.
MessagePlan hostileMessage() {
  MessagePlan m = message("Joe\tBloggs", "All\r\x1b[2J", "CASINO\tnight\x1b]0;x\x07 \x9b", {"x"});
  m.status = 0x80;  // a bit of the board's own, kept through both ways
  return m;
}

class UndeleteTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    board.bases = {
        BasePlan{.name = "General\t|09Chat",
                 .fileName = "GENERAL",
                 .messages = {message("Ann", "All", "hello"), hostileMessage(),
                              message("Spam King", "All", "deals"),
                              message("Bob", "Ann", "lunch", {"the casino is closed"})}},
        BasePlan{.name = "Local",
                 .fileName = "LOCAL",
                 .messages = {message("Carl", "All", "casino"), message("Dee", "All", "ok")}},
    };
    writeBoard(dir / "board", board);
    configure({"casino"}, {"spam king"});
  }
  void configure(std::vector<std::string> words, std::vector<std::string> users = {}) {
    writeConfiguration("postsift.cfg", {.boardDirectory = directoryOf(dir / "board"),
                                        .actionMode = "auto",
                                        .users = std::move(users),
                                        .words = std::move(words)});
  }
  fs::path header(const std::string& base) const {
    return dir / "board" / "msgs" / (base + ".hdr");
  }
  std::vector<std::uint8_t> headers(const std::string& base) const {
    return readFile(header(base));
  }
  // The output lines of an undelete.
  static std::vector<std::string> outputLines(const RunResult& r) {
    std::vector<std::string> lines;
    std::string_view text = r.standardOutput;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      lines.emplace_back(text.substr(0, end));
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
  }

  static std::string journalText() {
    const auto bytes = readFile(kDeletionLogName);
    return std::string(bytes.begin(), bytes.end());
  }

  BoardPlan board;
};

TEST_F(UndeleteTest, ADeletionRunThenUndeleteGivesBackEveryHeaderByte) {
  const auto general = headers("GENERAL");
  const auto local = headers("LOCAL");
  RunResult deleting = run();
  ASSERT_EQ(deleting.exitCode, 0);
  EXPECT_EQ(headerStatuses(header("GENERAL")), (std::vector<int>{0, 0x81, 1, 1}));
  EXPECT_EQ(headerStatuses(header("LOCAL")), (std::vector<int>{1, 0}));

  const std::vector<DeletionEntry> entries = journalEntries();
  ASSERT_EQ(entries.size(), 4u);
  for (const DeletionEntry& e : entries) {
    EXPECT_EQ(e.run, entries[0].run);
    EXPECT_EQ(e.run, "1999-03-07 03:00:12.000 pid 0");
    EXPECT_EQ(e.deletedAt, "1999-03-07 03:00:12");
  }
  // The hostile strings come back from the log exactly as the report shows them.
  const DeletionEntry& hostile = entries[0];
  EXPECT_EQ(hostile.baseNumber, 1u);
  EXPECT_EQ(hostile.baseName, "General\tChat");
  EXPECT_EQ(hostile.messageNumber, 2u);
  EXPECT_EQ(hostile.recordIndex, 1u);
  EXPECT_EQ(hostile.from, "JOE\tBLOGGS");
  EXPECT_EQ(hostile.to, "ALL\r\x1b[2J");
  EXPECT_EQ(hostile.subject, "CASINO\tnight\x1b]0;x\x07 \x9b");
  EXPECT_EQ(hostile.why, "\"CASINO\" in Subject Field");
  EXPECT_EQ(hostile.boardPath, directoryOf(dir / "board" / "msgs") + "GENERAL.hdr");
  EXPECT_EQ(hostile.hostPath, header("GENERAL").string());
  EXPECT_EQ(hostile.check, recordCheck(std::span(general).subspan(kHeader, kHeader)));
  EXPECT_EQ(entries[1].why, "\"SPAM KING\" in From Field");
  EXPECT_EQ(entries[2].why, "\"CASINO\" in Message Text: the casino is closed");
  EXPECT_EQ(entries[3].baseNumber, 2u);
  // On disk the log holds no control byte but the TABs between fields and the CR LF ends.
  for (std::uint8_t byte : readFile(kDeletionLogName)) {
    EXPECT_TRUE(byte >= 0x20 || byte == '\t' || byte == '\r' || byte == '\n') << int(byte);
    EXPECT_NE(byte, 0x7F);
  }

  const auto log = readFile(kDeletionLogName);
  RunResult undoing = run({"--undelete"});
  EXPECT_EQ(undoing.exitCode, 0);
  EXPECT_EQ(headers("GENERAL"), general);
  EXPECT_EQ(headers("LOCAL"), local);
  EXPECT_FALSE(fs::exists("ERRORS.LOG"));
  // The undelete wrote down what it set back, after the lines it read: each line as it was,
  // under its own run, naming the run that deleted it.
  const auto logAfter = readFile(kDeletionLogName);
  ASSERT_GT(logAfter.size(), log.size());
  EXPECT_TRUE(std::equal(log.begin(), log.end(), logAfter.begin()));
  const std::vector<DeletionEntry> written = journalEntries();
  ASSERT_EQ(written.size(), 8u);
  for (std::size_t i = 0; i < 4; ++i) {
    DeletionEntry expected = entries[i];
    expected.run = "1999-03-07 03:00:12.000 pid 0 undelete";
    expected.why = "deleted by run 1999-03-07 03:00:12.000 pid 0";
    EXPECT_EQ(written[4 + i], expected);
  }
  const std::vector<std::string> lines = outputLines(undoing);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0],
            "DELETED.LOG line 1: base #1 General\\tChat message #2 (From JOE\\tBLOGGS, Subject "
            "\"CASINO\\tnight\\x1B]0;x\\x07 \xC2\xA2\"): restored");
  EXPECT_EQ(lines[3],
            "DELETED.LOG line 4: base #2 Local message #1 (From CARL, Subject "
            "\"casino\"): restored");
  EXPECT_EQ(lines[4], "Undelete: 4 lines, 4 restored, 0 already not deleted, 0 not restored.");
  EXPECT_EQ(lines[5] + "\n", kReminder);

  // Again: nothing is deleted any more, which is no failure.
  RunResult again = run({"--undelete"});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_NE(again.standardOutput.find("line 2: base #1 General\\tChat message #3 (From SPAM KING, "
                                      "Subject \"deals\"): already not deleted, set back by run "
                                      "1999-03-07 03:00:12.000 pid 0 at 1999-03-07 03:00:12\n"),
            std::string::npos)
      << again.standardOutput;
  EXPECT_EQ(journalEntries().size(), 8u) << "nothing set back, nothing written";
  EXPECT_NE(again.standardOutput.find(
                "Undelete: 4 lines, 0 restored, 4 already not deleted, 0 not restored.\n"),
            std::string::npos);
  EXPECT_EQ(headers("GENERAL"), general);
}

TEST_F(UndeleteTest, ABareUndeleteRestoresTheLatestRunOnly) {
  ASSERT_EQ(run().exitCode, 0);  // casino and spam king: four deletions
  const auto afterFirst = headers("GENERAL");
  configure({"ok"});
  clock.second = 40;  // a later run
  ASSERT_EQ(run().exitCode, 0);
  EXPECT_EQ(headerStatuses(header("LOCAL")), (std::vector<int>{1, 1}));
  ASSERT_EQ(journalEntries().size(), 5u);
  EXPECT_EQ(journalEntries().back().run, "1999-03-07 03:00:40.000 pid 0");

  RunResult r = run({"--undelete"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(outputLines(r).at(0),
            "DELETED.LOG line 5: base #2 Local message #2 (From DEE, "
            "Subject \"ok\"): restored");
  EXPECT_EQ(outputLines(r).at(1),
            "Undelete: 1 line, 1 restored, 0 already not deleted, 0 not restored.");
  EXPECT_EQ(headerStatuses(header("LOCAL")), (std::vector<int>{1, 0}));
  EXPECT_EQ(headers("GENERAL"), afterFirst);

  // A copy holding the lines wanted back restores every line it has, whatever the run.
  const std::string log(journalText());
  writeFile("wanted.log", log.substr(0, log.find("\r\n") + 2));
  RunResult wanted = run({"--undelete", "wanted.log"});
  EXPECT_EQ(wanted.exitCode, 0);
  EXPECT_EQ(headerStatuses(header("GENERAL")), (std::vector<int>{0, 0x80, 1, 1}));
}

// A text hit says on which line it was found: the whole line as the report shows it (colour
// codes removed, past the 80 characters searched), escaped as every field is, in DELETED.LOG and
// in a list alike. A line of the older form, which named no line, is read and set back as well.
TEST_F(UndeleteTest, ATextHitNamesItsLineAndLinesOfTheOlderFormAreStillSetBack) {
  const std::string tail(100, 'z');
  board.bases = {BasePlan{.name = "General",
                          .fileName = "GENERAL",
                          .messages = {message("Ann", "All", "hello",
                                               {"nothing here",
                                                "Win |12big\tat the |09CaSiNo "
                                                "\\ \x9b " +
                                                    tail}),
                                       message("Bob", "All", "casino night")}}};
  writeBoard(dir / "board", board);
  const std::string shown = "Win big\tat the CaSiNo \\ \x9b " + tail;
  const std::string why = "\"CASINO\" in Message Text: " + shown;

  ASSERT_EQ(run({"--dry-run", "--hits", "hits.txt"}).exitCode, 0);
  const std::vector<DeletionEntry> hits = journalEntries("hits.txt");
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].why, why);
  EXPECT_EQ(hits[1].why, "\"CASINO\" in Subject Field");

  const auto before = headers("GENERAL");
  ASSERT_EQ(run().exitCode, 0);
  const std::vector<DeletionEntry> entries = journalEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].why, why);
  // The line's own TAB, backslash and code page 437 byte, escaped on the disk.
  const std::string log = journalText();
  const std::string written =
      "\t\"CASINO\" in Message Text: Win big\\tat the CaSiNo \\\\ \xC2\xA2 " + tail + "\t";
  EXPECT_NE(log.find(written), std::string::npos) << log;

  // The same line as an older run wrote it: field 9 without the line.
  std::string older = log;
  older.replace(older.find(written), written.size(), "\t\"CASINO\" in Message Text\t");
  writeFile(kDeletionLogName, older);
  ASSERT_EQ(journalEntries()[0].why, "\"CASINO\" in Message Text");
  RunResult undone = run({"--undelete"});
  EXPECT_EQ(undone.exitCode, 0) << undone.standardOutput;
  EXPECT_NE(undone.standardOutput.find(
                "Undelete: 2 lines, 2 restored, 0 already not deleted, 0 not restored."),
            std::string::npos)
      << undone.standardOutput;
  EXPECT_EQ(headers("GENERAL"), before);
}

TEST_F(UndeleteTest, AfterAPackOrAnEditTheRecordIsLeftAloneAndTheExitCodeIs10) {
  ASSERT_EQ(run().exitCode, 0);  // GENERAL #2, #3, #4 and LOCAL #1 deleted
  // The board packs GENERAL: the deleted records go, a new message follows the one kept.
  writeBaseFiles(dir / "board" / "msgs", "GENERAL.hdr", "GENERAL.dat",
                 {message("Ann", "All", "hello"), message("Eve", "All", "new one")});
  // In LOCAL the deleted record is edited so that the sum of its bytes stays the same.
  auto local = headers("LOCAL");
  local[layout::header::kSubjectOffset + 1]++;
  local[layout::header::kSubjectOffset + 2]--;
  writeFile(header("LOCAL"), local);
  const auto general = headers("GENERAL");

  RunResult r = run({"--undelete"});
  EXPECT_EQ(r.exitCode, 10);
  EXPECT_EQ(outputLines(r),
            (std::vector<std::string>{
                "DELETED.LOG line 1: base #1 General\\tChat message #2 (From JOE\\tBLOGGS, "
                "Subject \"CASINO\\tnight\\x1B]0;x\\x07 \xC2\xA2\"): changed since it was "
                "deleted (packed or edited), left alone",
                "DELETED.LOG line 2: base #1 General\\tChat message #3 (From SPAM KING, Subject "
                "\"deals\"): record gone (the file is shorter), left alone",
                "DELETED.LOG line 3: base #1 General\\tChat message #4 (From BOB, Subject "
                "\"lunch\"): record gone (the file is shorter), left alone",
                "DELETED.LOG line 4: base #2 Local message #1 (From CARL, Subject \"casino\"): "
                "changed since it was deleted (packed or edited), left alone",
                "Undelete: 4 lines, 0 restored, 0 already not deleted, 4 not restored.",
                kReminder.substr(0, kReminder.size() - 1)}));
  EXPECT_EQ(headers("GENERAL"), general);
  EXPECT_EQ(headers("LOCAL"), local);
  EXPECT_FALSE(fs::exists("ERRORS.LOG"));
}

TEST_F(UndeleteTest, AWriteThatNothingConfirmsIsNoRestore) {
  ASSERT_EQ(run().exitCode, 0);
  const auto deleted = headers("GENERAL");
  ASSERT_EQ(run({"--undelete"}).exitCode, 0);
  const std::vector<std::string> calls = fileOperations();
  // What follows the first line's write: the record read back, the close of the header file.
  for (const auto& [after, told] : {std::pair{"read", "written, not confirmed (disk gone)"},
                                    std::pair{"close", "write failed (disk gone)"}}) {
    SCOPED_TRACE(after);
    const auto write = std::find(calls.begin(), calls.end(), "write");
    const long failing = std::find(write, calls.end(), after) - calls.begin() + 1;
    ASSERT_LE(failing, static_cast<long>(calls.size()));
    // GENERAL deleted again; LOCAL's line finds its message restored already.
    writeFile(header("GENERAL"), deleted);
    RunResult r = run({"--undelete"}, {.operation = failing, .cause = 101, .reason = "disk gone"});
    EXPECT_EQ(r.exitCode, 10);
    const std::vector<std::string> lines = outputLines(r);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_TRUE(lines[0].ends_with(std::string("): ") + told)) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("): restored")) << lines[1];
    EXPECT_EQ(lines[4], "Undelete: 4 lines, 2 restored, 1 already not deleted, 1 not restored.");
  }
}

TEST_F(UndeleteTest, ADryRunSaysWhatItWouldRestoreAndWritesNothing) {
  ASSERT_EQ(run().exitCode, 0);
  const auto general = headers("GENERAL");
  RunResult r = run({"--undelete", "--dry-run"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.standardOutput.find("line 1: base #1 General\\tChat message #2 (From JOE\\tBLOGGS, "),
            std::string::npos);
  EXPECT_NE(r.standardOutput.find("): would be restored\n"), std::string::npos);
  EXPECT_NE(r.standardOutput.find("Undelete (dry run): 4 lines, 4 would be restored, 0 already "
                                  "not deleted, 0 not restored; nothing was changed.\n"),
            std::string::npos);
  EXPECT_EQ(headers("GENERAL"), general);
}

TEST_F(UndeleteTest, AMessageTheBoardDeletedMeanwhileGetsNoLine) {
  writeConfiguration(
      "postsift.cfg",
      {.boardDirectory = directoryOf(dir / "board"), .actionMode = "ask", .users = {"spam king"}});
  // While the prompt waits, the board deletes the message itself.
  keyboard.beforeKey = [this] {
    auto bytes = headers("GENERAL");
    bytes[2 * kHeader + kStatus] |= 1;
    writeFile(header("GENERAL"), bytes);
  };
  keyboard.keys = {'y'};
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.prompts.size(), 1u);
  EXPECT_TRUE(r.deletionReports.empty());
  EXPECT_EQ(headerStatuses(header("GENERAL")), (std::vector<int>{0, 0x80, 1, 0}));
  EXPECT_TRUE(fs::exists(kDeletionLogName));
  EXPECT_TRUE(journalEntries().empty());
}

TEST_F(UndeleteTest, TheJournalsOwnForms) {
  ASSERT_EQ(run().exitCode, 0);
  const std::string log = journalText();
  const auto deleted = headers("GENERAL");
  std::string lfOnly;
  for (char c : log)
    if (c != '\r') lfOnly += c;
  const std::string firstLine = log.substr(0, log.find("\r\n"));
  std::string utf16 = "\xFF\xFE";
  for (char c : firstLine) utf16 += std::string{c, '\0'};
  struct Case {
    const char* name;
    std::string text;
    int exitCode;
    std::string output;  // found in standard output
    std::string error;   // the first line of standard error, or empty
  } cases[] = {
      {"LF only, a byte order mark and blank lines", "\xEF\xBB\xBF\r\n" + lfOnly + "\n\n", 0,
       "Undelete: 4 lines, 4 restored, 0 already not deleted, 0 not restored.", ""},
      {"a line not understood among good ones",
       "not a line\r\n" + firstLine + "\r\n" + std::string(20000, 'x') + "\r\n", 10,
       "wanted.log line 1: line not understood (1 fields, not 13)\n"
       "wanted.log line 2: base #1 General\\tChat message #2 (From JOE\\tBLOGGS, Subject "
       "\"CASINO\\tnight\\x1B]0;x\\x07 \xC2\xA2\"): restored\n"
       "wanted.log line 3: line not understood (longer than 16384 bytes)\n"
       "Undelete: 3 lines, 1 restored, 0 already not deleted, 2 not restored.\n",
       ""},
      {"UTF-16", utf16, 10, "",
       "postsift: wanted.log is UTF-16 text (Notepad's \"Unicode\"); nothing was restored. Save it "
       "as UTF-8 or ANSI and run again."},
      {"empty", "", 0, "wanted.log lists no deletion; nothing to restore.\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(header("GENERAL"), deleted);
    writeFile("wanted.log", c.text);
    RunResult r = run({"--undelete", "wanted.log"});
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_NE(r.standardOutput.find(c.output), std::string::npos) << r.standardOutput;
    EXPECT_EQ(r.diagnostics.empty() ? "" : r.diagnostics[0], c.error);
    if (c.output.empty()) {
      EXPECT_EQ(r.standardOutput, "");
    }
    if (c.exitCode == 10 && c.output.empty()) {
      EXPECT_EQ(headers("GENERAL"), deleted);
    }
  }
#ifndef _WIN32
  // The journal's own path is host text: shown as UTF-8, its controls escaped. (Windows takes
  // no control in a name.)
  writeFile(header("GENERAL"), deleted);
  writeFile("caf\xC3\xA9\x1b.log", firstLine + "\r\n");
  EXPECT_TRUE(run({"--undelete", "caf\xC3\xA9\x1b.log"})
                  .standardOutput.starts_with("caf\xC3\xA9\\x1B.log line 1: base #1 "));
#endif
  // A journal that is not there is a file not found, said where.
  RunResult missing = run({"--undelete", "nothing.log"});
  EXPECT_EQ(missing.exitCode, 2);
  ASSERT_EQ(missing.diagnostics.size(), 1u);
  EXPECT_TRUE(missing.diagnostics[0].starts_with("postsift: cannot open nothing.log: "))
      << missing.diagnostics[0];
  EXPECT_FALSE(fs::exists("ERRORS.LOG"));
}

// A bare --undelete takes the latest run from its first line to the end, whatever the editor,
// the disk or another program left before it; a line torn right before its first line may be
// its own, and is not restored.
TEST_F(UndeleteTest, ABareUndeleteReadsTheLatestRunWhateverStandsBeforeIt) {
  ASSERT_EQ(run().exitCode, 0);  // four deletions, all in GENERAL and LOCAL #1
  const std::string first = journalText();
  const std::string firstLine = first.substr(0, first.find("\r\n"));
  const std::string otherRun =
      "1999-03-07 03:00:12 pid 77" + firstLine.substr(firstLine.find('\t'));
  const struct {
    const char* name;
    std::string between;  // what the first run's journal ends with instead of its own end
    bool torn;            // a line not understood stands right before the latest run
  } cases[] = {
      {"its last line end cut by hand", first.substr(0, first.size() - 2), false},
      {"a line torn by a full disk", first + firstLine.substr(0, 40), true},
      {"a Ctrl-Z after it, as copy /a leaves one", first + "\x1A", false},
      {"a Ctrl-Z and a line end", first + "\x1A\r\n", false},
  };
  const auto afterFirst = headers("GENERAL");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(header("GENERAL"), afterFirst);
    auto local = headers("LOCAL");
    local[kHeader + kStatus] &= 0xFE;  // LOCAL #2 not deleted yet
    writeFile(header("LOCAL"), local);
    writeFile(kDeletionLogName, c.between);
    configure({"ok"});
    clock.second = 40;
    ASSERT_EQ(run().exitCode, 0);
    // The new line stands on a line of its own, after the old text kept byte for byte.
    const std::string now = journalText();
    ASSERT_EQ(now.substr(0, c.between.size()), c.between);
    const std::string added = now.substr(c.between.size());
    const bool ended = c.between.ends_with("\n");
    EXPECT_EQ(added.substr(0, 2) == "\r\n", !ended) << added;
    EXPECT_EQ(
        parseDeletionLine(added.substr(ended ? 0 : 2, added.size() - (ended ? 2 : 4)), nullptr)
            .value_or(DeletionEntry{})
            .run,
        "1999-03-07 03:00:40.000 pid 0");
    // Inside the latest run's stretch, a line of another run (started beside it) and lines of
    // blanks; then the latest run's line again, which names the record restored already.
    writeFile(kDeletionLogName, now + otherRun + "\r\n \t \r\n\r\n" + added.substr(ended ? 0 : 2));

    RunResult r = run({"--undelete"});
    EXPECT_EQ(r.exitCode, c.torn ? 10 : 0) << r.standardOutput;
    if (c.torn) {
      EXPECT_EQ(outputLines(r).at(0), "DELETED.LOG line 5: line not understood (2 fields, not 13)");
      EXPECT_EQ(outputLines(r).at(3),
                "Undelete: 3 lines, 1 restored, 0 already not deleted, 1 not "
                "restored, 1 named again.");
    } else {
      EXPECT_EQ(outputLines(r).at(2),
                "Undelete: 2 lines, 1 restored, 0 already not deleted, 0 not "
                "restored, 1 named again.");
    }
    EXPECT_EQ(headerStatuses(header("LOCAL")), (std::vector<int>{1, 0}));
    EXPECT_EQ(headers("GENERAL"), afterFirst) << "the earlier run stays deleted";
    configure({"casino"}, {"spam king"});
    clock.second = 12;
  }

  // A line not understood inside the latest run's stretch may be one of its own: not restored.
  writeFile(kDeletionLogName, first + "half a line\r\n" + first);
  writeFile(header("GENERAL"), afterFirst);
  RunResult r = run({"--undelete"});
  EXPECT_EQ(r.exitCode, 10);
  EXPECT_EQ(outputLines(r).at(0),
            "DELETED.LOG line 1: base #1 General\\tChat message #2 (From "
            "JOE\\tBLOGGS, Subject \"CASINO\\tnight\\x1B]0;x\\x07 "
            "\xC2\xA2\"): restored");
  EXPECT_EQ(outputLines(r).at(4), "DELETED.LOG line 5: line not understood (1 fields, not 13)");
  EXPECT_EQ(outputLines(r).at(9),
            "Undelete: 9 lines, 4 restored, 0 already not deleted, 1 not restored, 4 named again.");
}

// --run takes the lines of one run wherever they stand among others', a line not understood
// from its first line until the next run's line after its last, and one right before its first
// line: lines it may have torn.
TEST_F(UndeleteTest, ARunNamedByItsIdTakesItsLinesAndWhatItMayHaveTorn) {
  ASSERT_EQ(run().exitCode, 0);  // four deletions, one run
  const std::vector<DeletionEntry> entries = journalEntries();
  ASSERT_EQ(entries.size(), 4u);
  const auto deletedGeneral = headers("GENERAL");
  const auto deletedLocal = headers("LOCAL");
  const auto ofRun = [](DeletionEntry e, const std::string& run) {
    e.run = run;
    return formatDeletionLine(e);
  };
  const std::string mine = "2027-01-03 04:00:01.237 pid 4242";
  const std::string other = "2027-01-03 04:00:01.500 pid 5151";
  // Run "mine" has lines 2 and 4; the other run 3 and 6; lines 1, 5 and 7 are torn.
  writeFile(kDeletionLogName, "torn before\r\n" + ofRun(entries[0], mine) +
                                  ofRun(entries[1], other) + ofRun(entries[2], mine) +
                                  "torn after\r\n" + ofRun(entries[3], other) + "torn last\r\n");
  RunResult r = run({"--undelete", "--run", "2027-01-03 04:00:01.2"});
  EXPECT_EQ(r.exitCode, 10);
  EXPECT_EQ(outputLines(r),
            (std::vector<std::string>{
                "DELETED.LOG line 1: line not understood (1 fields, not 13)",
                "DELETED.LOG line 2: base #1 General\\tChat message #2 (From JOE\\tBLOGGS, "
                "Subject \"CASINO\\tnight\\x1B]0;x\\x07 \xC2\xA2\"): restored",
                "DELETED.LOG line 4: base #1 General\\tChat message #4 (From BOB, Subject "
                "\"lunch\"): restored",
                "DELETED.LOG line 5: line not understood (1 fields, not 13)",
                "Undelete: 4 lines, 2 restored, 0 already not deleted, 2 not restored.",
                kReminder.substr(0, kReminder.size() - 1)}));
  EXPECT_EQ(headerStatuses(header("GENERAL")), (std::vector<int>{0, 0x80, 1, 0}));
  EXPECT_EQ(headers("LOCAL"), deletedLocal);

  // The other run is the latest: a bare undelete takes its lines and every torn one from its
  // first line on.
  writeFile(header("GENERAL"), deletedGeneral);
  r = run({"--undelete"});
  EXPECT_EQ(r.exitCode, 10);
  const std::vector<std::string> lines = outputLines(r);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_TRUE(lines[0].starts_with("DELETED.LOG line 3: ")) << lines[0];
  EXPECT_EQ(lines[1], "DELETED.LOG line 5: line not understood (1 fields, not 13)");
  EXPECT_TRUE(lines[2].starts_with("DELETED.LOG line 6: ")) << lines[2];
  EXPECT_EQ(lines[3], "DELETED.LOG line 7: line not understood (1 fields, not 13)");
  EXPECT_EQ(headerStatuses(header("GENERAL")), (std::vector<int>{0, 0x81, 0, 1}));
  EXPECT_EQ(headerStatuses(header("LOCAL")), (std::vector<int>{0, 0}));
}

// An undelete writes down what it set back, and only that: --undelete --list then tells the run
// set back, a second bare --undelete takes the same deletion run again and says who set each
// line back, and the undelete's own lines are never acted on.
TEST_F(UndeleteTest, AnUndeleteWritesDownWhatItSetBack) {
  ASSERT_EQ(run().exitCode, 0);  // four deletions at 03:00:12
  const std::vector<DeletionEntry> deleted = journalEntries();
  ASSERT_EQ(deleted.size(), 4u);
  const auto before = readFile(kDeletionLogName);
  const auto deletedGeneral = headers("GENERAL");

  clock.second = 30;
  RunResult dry = run({"--undelete", "--dry-run"});
  EXPECT_EQ(dry.exitCode, 0) << dry.standardOutput;
  EXPECT_EQ(readFile(kDeletionLogName), before) << "a dry run writes nothing down";

  clock.second = 40;
  RunResult undo = run({"--undelete"});
  EXPECT_EQ(undo.exitCode, 0) << undo.standardOutput;
  EXPECT_EQ(outputLines(undo).at(4),
            "Undelete: 4 lines, 4 restored, 0 already not deleted, 0 not restored.");
  const std::vector<DeletionEntry> after = journalEntries();
  ASSERT_EQ(after.size(), 8u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after[4 + i].run, "1999-03-07 03:00:40.000 pid 0 undelete");
    EXPECT_EQ(after[4 + i].deletedAt, "1999-03-07 03:00:40");
    EXPECT_EQ(after[4 + i].why, "deleted by run 1999-03-07 03:00:12.000 pid 0");
    EXPECT_EQ(after[4 + i].recordIndex, deleted[i].recordIndex);
    EXPECT_EQ(after[4 + i].check, deleted[i].check);
    EXPECT_EQ(after[4 + i].hostPath, deleted[i].hostPath);
  }

  RunResult listed = run({"--undelete", "--list"});
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_EQ(listed.standardOutput,
            "1999-03-07 03:00:12.000 pid 0: 4 lines in bases #1 General\\tChat, #2 Local, deleted "
            "1999-03-07 03:00:12; 4 set back 1999-03-07 03:00:40 by run 1999-03-07 03:00:40.000 "
            "pid 0\n"
            "1999-03-07 03:00:40.000 pid 0 undelete: 4 lines in bases #1 General\\tChat, #2 Local, "
            "set back 1999-03-07 03:00:40, of run 1999-03-07 03:00:12.000 pid 0\n"
            "DELETED.LOG: 1 run, 4 lines, 1 undelete of 4 lines.\n");

  // The latest run that deleted is the same one: each line already not deleted, set back.
  clock.second = 50;
  RunResult again = run({"--undelete"});
  EXPECT_EQ(again.exitCode, 0) << again.standardOutput;
  const std::vector<std::string> lines = outputLines(again);
  ASSERT_EQ(lines.size(), 6u) << again.standardOutput;
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(lines[i].starts_with("DELETED.LOG line " + std::to_string(i + 1) + ": "));
    EXPECT_TRUE(
        lines[i].ends_with("): already not deleted, set back by run 1999-03-07 "
                           "03:00:40.000 pid 0 at 1999-03-07 03:00:40"))
        << lines[i];
  }
  EXPECT_EQ(lines[4], "Undelete: 4 lines, 0 restored, 4 already not deleted, 0 not restored.");
  EXPECT_EQ(journalEntries().size(), 8u) << "nothing set back, nothing written";
  // --run names the deletion run alike; the undelete's own id names no run to set back.
  EXPECT_EQ(run({"--undelete", "--run", "1999-03-07 03:00:12"}).exitCode, 0);
  RunResult ofUndelete = run({"--undelete", "--run", "1999-03-07 03:00:40.000 pid 0"});
  EXPECT_EQ(ofUndelete.exitCode, 2);

  // Given as a journal of one's own, DELETED.LOG is read as far as it reached when the run
  // began: the lines it adds are not read. The undelete's lines are left alone, and make no
  // failure by themselves.
  writeFile(header("GENERAL"), deletedGeneral);
  clock.second = 55;
  RunResult own = run({"--undelete", kDeletionLogName});
  EXPECT_EQ(own.exitCode, 0) << own.standardOutput;
  const std::vector<std::string> ownLines = outputLines(own);
  ASSERT_EQ(ownLines.size(), 10u) << own.standardOutput;
  EXPECT_TRUE(ownLines[4].ends_with("): a line of an undelete, left alone")) << ownLines[4];
  EXPECT_EQ(ownLines[8],
            "Undelete: 8 lines, 3 restored, 1 already not deleted, 0 not restored, 4 lines of an "
            "undelete left alone.");
  EXPECT_EQ(journalEntries().size(), 11u);
  EXPECT_EQ(journalEntries().back().run, "1999-03-07 03:00:55.000 pid 0 undelete");
}

// Where it cannot write down what it sets back, the undelete sets nothing back.
TEST_F(UndeleteTest, AnUndeleteThatCannotOpenDeletedLogChangesNothing) {
  ASSERT_EQ(run().exitCode, 0);
  const auto deleted = headers("GENERAL");
  fs::rename(kDeletionLogName, "mine.log");
  fs::create_directory(kDeletionLogName);
  RunResult r = run({"--undelete", "mine.log"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(r.standardOutput, "");
  ASSERT_FALSE(r.diagnostics.empty());
  EXPECT_TRUE(r.diagnostics[0].starts_with("postsift: cannot open DELETED.LOG"))
      << r.diagnostics[0];
  EXPECT_EQ(headers("GENERAL"), deleted);
  // A dry run writes nothing down, and needs no DELETED.LOG.
  EXPECT_EQ(run({"--undelete", "--dry-run", "mine.log"}).exitCode, 0);
}

// A line of a dry run's list of hits deleted nothing: an undelete never clears a bit for it,
// though what it names may be deleted now (by the board, by hand, by a later run).
TEST_F(UndeleteTest, ALineOfAListOfHitsIsNoDeletionToSetBack) {
  ASSERT_EQ(run().exitCode, 0);
  const auto deleted = headers("GENERAL");
  DeletionEntry hit = journalEntries().front();
  hit.run += std::string(kDryRunMark);
  writeFile("hits.txt", formatDeletionLine(hit));
  RunResult r = run({"--undelete", "hits.txt"});
  EXPECT_EQ(r.exitCode, 10);
  EXPECT_TRUE(outputLines(r).at(0).ends_with(
      "): a line of a dry run's list of hits, not of DELETED.LOG, left alone"))
      << r.standardOutput;
  EXPECT_EQ(headers("GENERAL"), deleted);
  // Nor is a list's run one of DELETED.LOG's, to set back by its id or as the latest.
  writeFile(kDeletionLogName, journalText() + formatDeletionLine(hit));
  EXPECT_EQ(run({"--undelete", "--run", hit.run}).exitCode, 2);
  EXPECT_EQ(headers("GENERAL"), deleted);
  r = run({"--undelete"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.standardOutput.find("Undelete: 4 lines, 4 restored, "), std::string::npos);
}

// Only the board's own header files are written, however a line names one; any other file a
// line names (one that anybody may compute a check for) is left byte for byte as it was.
TEST_F(UndeleteTest, OnlyTheBoardsOwnHeaderFilesAreTouched) {
  ASSERT_EQ(run().exitCode, 0);
  const DeletionEntry line = journalEntries().front();  // GENERAL record 1
  const auto deleted = headers("GENERAL");
  // A file of someone else's whose byte 257 + 326 has its bit 0 set, and a line with its check.
  std::vector<std::uint8_t> other(3 * kHeader, 'a');
  other[kHeader + kStatus] = 'c';
  writeFile("outside", other);
#ifndef _WIN32
  // On Windows the name reaches the device.
  writeFile(dir / "board" / "msgs" / "COM1.hdr", other);
#endif
  const auto lineFor = [&](const std::string& path, bool outsideCheck) {
    DeletionEntry e = line;
    e.hostPath = path;
    if (outsideCheck) e.check = recordCheck(std::span(other).subspan(kHeader, kHeader));
    return formatDeletionLine(e);
  };
  const std::string msgs = (dir / "board" / "msgs").string();
  const std::string separator(1, fs::path::preferred_separator);
  struct Case {
    const char* name;
    std::string path;
    bool outsideCheck;
    std::string outcome;
  };
  // The line says whose board it was compared with: the configuration's.
  const std::string kNotTheBoards = "not a header file of the board of postsift.cfg, left alone";
  std::vector<Case> cases = {
      {"a file outside the board", (dir / "outside").string(), true, kNotTheBoards},
      {"reached with ..", msgs + separator + ".." + separator + ".." + separator + "outside", true,
       kNotTheBoards},
      {"a Windows device name", msgs + separator + "COM1.hdr", true, kNotTheBoards},
      {"the board's own", header("GENERAL").string(), false, "restored"},
      {"the board's own, reached with ..",
       msgs + separator + ".." + separator + "msgs" + separator + "GENERAL.hdr", false, "restored"},
  };
#ifndef _WIN32
  fs::create_symlink(dir / "outside", "link");
  fs::create_symlink(header("GENERAL"), "own-link");
  cases.push_back({"a link to a file outside", (dir / "link").string(), true, kNotTheBoards});
  cases.push_back({"a device", "/dev/zero", true, kNotTheBoards});
  cases.push_back({"a link to the board's own", (dir / "own-link").string(), false, "restored"});
  cases.push_back({"the board's own in another case", msgs + "/GENERAL.HDR", false, "restored"});
#else
  cases.push_back({"a device", "\\\\.\\COM1", true, kNotTheBoards});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(header("GENERAL"), deleted);
    writeFile("wanted.log", lineFor(c.path, c.outsideCheck));
    RunResult r = run({"--undelete", "wanted.log"});
    EXPECT_EQ(r.exitCode, c.outcome == "restored" ? 0 : 10);
    EXPECT_TRUE(outputLines(r).at(0).ends_with("): " + c.outcome)) << outputLines(r).at(0);
    EXPECT_EQ(readFile("outside"), other);
#ifndef _WIN32
    EXPECT_EQ(readFile(dir / "board" / "msgs" / "COM1.hdr"), other);
#endif
    EXPECT_EQ(headers("GENERAL") == deleted, c.outcome != "restored");
  }
}

TEST_F(UndeleteTest, TheConfigurationIsReadAsAScanReadsIt) {
  ASSERT_EQ(run().exitCode, 0);
  const auto deleted = headers("GENERAL");
  fs::create_directory("elsewhere");
  fs::rename("postsift.cfg", "elsewhere/board.cfg");
  // Not there: the undelete ends as a scan does, but writes no ERRORS.LOG entry.
  RunResult missing = run({"--undelete"});
  EXPECT_EQ(missing.exitCode, 2);
  ASSERT_EQ(missing.diagnostics.size(), 1u);
  EXPECT_TRUE(missing.diagnostics[0].starts_with("postsift: cannot open postsift.cfg: "))
      << missing.diagnostics[0];
  EXPECT_EQ(missing.standardOutput, "");
  EXPECT_EQ(headers("GENERAL"), deleted);
  EXPECT_FALSE(fs::exists("ERRORS.LOG"));

  // Named with --config.
  RunResult named = run({"--undelete", "--config", "elsewhere/board.cfg"});
  EXPECT_EQ(named.exitCode, 0) << named.standardOutput;
  EXPECT_NE(named.standardOutput.find("Undelete: 4 lines, 4 restored, "), std::string::npos);

  // Refused: 106 with its line, and nothing restored.
  writeFile(header("GENERAL"), deleted);
  writeFile("postsift.cfg", configText({directoryOf(dir / "board"), "both", "askk", "0"}));
  RunResult refused = run({"--undelete"});
  EXPECT_EQ(refused.exitCode, 106);
  ASSERT_EQ(refused.diagnostics.size(), 1u);
  EXPECT_EQ(refused.diagnostics[0],
            "postsift: postsift.cfg line 3: \"askk\" is not an action mode (ASK or AUTO)");
  EXPECT_EQ(refused.standardOutput, "");
  EXPECT_EQ(headers("GENERAL"), deleted);
  EXPECT_FALSE(fs::exists("ERRORS.LOG"));
}

// A break ends the undelete between two lines: what it did is told, and its totals so far.
TEST_F(UndeleteTest, ABreakEndsItWithTheTotalsSoFar) {
  ASSERT_EQ(run().exitCode, 0);
  const auto deleted = headers("GENERAL");
  ASSERT_EQ(run({"--undelete"}).exitCode, 0);
  const std::vector<std::string> calls = fileOperations();
  writeFile(header("GENERAL"), deleted);
  // Right before the second line's header file is opened: the last open of the first write's
  // file.
  const auto firstWrite = std::find(calls.begin(), calls.end(), "write");
  const long secondOpen = std::find(firstWrite, calls.end(), "open") - calls.begin() + 1;
  RunResult r = run({"--undelete"},
                    {.operation = secondOpen, .beforeOperation = [] { platform::requestBreak(); }});
  EXPECT_EQ(r.exitCode, 255);
  const std::vector<std::string> lines = outputLines(r);
  ASSERT_GE(lines.size(), 2u) << r.standardOutput;
  EXPECT_TRUE(lines[0].ends_with("): restored")) << lines[0];
  const std::string soFar = lines[lines.size() - 2];
  EXPECT_EQ(soFar, "Undelete so far: " + std::to_string(lines.size() - 2) +
                       (lines.size() == 3 ? " line, " : " lines, ") +
                       std::to_string(lines.size() - 2) +
                       " restored, 0 already not deleted, 0 not restored.");
  EXPECT_EQ(lines.back() + "\n", kReminder);
  EXPECT_FALSE(fs::exists("ERRORS.LOG"));
}

TEST_F(UndeleteTest, ARunThatCannotWriteItsJournalDeletesNothing) {
  const auto general = headers("GENERAL");
  // Root writes where file modes say no; a directory stops everyone.
  fs::create_directory(kDeletionLogName);
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 5);
  EXPECT_FALSE(r.row(7).starts_with("Searching")) << "the walk never began";
  EXPECT_EQ(
      maskedAddress(errorLogText()),
      logLines(errorEntryLines(5, "DOS ERROR :File Access Denied")) + kEntrySeparator + "\r\n");
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_TRUE(r.diagnostics[0].starts_with("postsift: cannot open DELETED.LOG: "))
      << r.diagnostics[0];
  EXPECT_EQ(headers("GENERAL"), general);
  // A dry run writes no journal, so it is not hindered.
  EXPECT_EQ(run({"--dry-run"}).exitCode, 0);
  fs::remove(kDeletionLogName);
  fs::remove("ERRORS.LOG");

  // The first line that cannot be forced to disk, or the second that cannot be written: the
  // run ends with that error and the message of the line is not deleted (the first deletion,
  // made with its line, stays).
  const struct {
    const char* verb;
    std::vector<int> statuses;
  } failures[] = {{"flush", {0, 0x80, 0, 0}}, {"write", {0, 0x81, 0, 0}}};
  for (const auto& [verb, statuses] : failures) {
    SCOPED_TRACE(verb);
    bool failedThere = false;
    for (long k = 1; k < 200 && !failedThere; ++k) {
      writeFile(header("GENERAL"), general);
      fs::remove(kDeletionLogName);
      fs::remove("ERRORS.LOG");
      const RunResult o = run({}, {.operation = k, .cause = 101});
      const bool journalFailure =
          !o.diagnostics.empty() && o.diagnostics.back().starts_with(
                                        std::string("postsift: cannot ") + verb + " DELETED.LOG");
      if (!journalFailure || journalEntries().size() != 1) continue;
      failedThere = true;
      EXPECT_EQ(o.exitCode, 101);
      EXPECT_EQ(headerStatuses(header("GENERAL")), statuses);
      EXPECT_EQ(
          maskedAddress(errorLogText()),
          logLines(errorEntryLines(101, "I/O ERROR :Disk Write Error")) + kEntrySeparator + "\r\n");
    }
    EXPECT_TRUE(failedThere);
  }
}

}  // namespace
}  // namespace postsift::testing
