// Batch runs of the real binary on a board kept for DOS, as cron or a batch file starts them:
// output to a file or a pipe, answers (if any) piped in.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>

#include "bbs/layout.h"
#include "board_plan/board_plan.h"
#include "support/journal.h"
#include "terminal/pty_run.h"
#include "terminal/pty_test.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;

// Starts the real binary on a small two-area board and checks what it leaves behind: its exit
// code, its transcript and the status of each message in the header files. SetUp builds the board
// afresh for each test. The test then calls configure to choose the action mode, which must happen
// before a PtyRun starts, because the run reads that file. The header files are compared once
// finish has returned, so they show the outcome of a run that has ended.
class BatchTest : public PtyTest {
 protected:
  // The Renegade 1.25 fixture as installed under drive/RENEGADE, the drive linked as C:, and
  // messages in its two empty areas.
  void SetUp() override {
    PtyTest::SetUp();
    const fs::path fixture = fs::path(POSTSIFT_FIXTURES_DIR) / "renegade-1.25";
    fs::create_directories(dir / "drive");
    fs::copy(fixture, dir / "drive" / "RENEGADE", fs::copy_options::recursive);
    // Copies take over the permissions of their sources, so a read-only fixture would give files
    // that neither the lines below nor the run could write. Only the owner's write bit is added;
    // the other bits stay.
    for (const auto& entry : fs::recursive_directory_iterator(dir / "drive")) {
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    }
    // A relative link target is resolved from the link's own directory, so dir/C: leads to
    // dir/drive wherever dir lies.
    fs::create_directory_symlink("drive", dir / "C:");
    const fs::path msgs = dir / "drive" / "RENEGADE" / "MSGS";
    // Message 1 is a hit by its sender and message 3 by a word in its second text line. Message 2
    // matches nothing and must come through every run untouched. The one message of the second
    // area is a hit by its To field, in another letter case than the listed user.
    writeBaseFiles(msgs, "TESTM1.HDR", "TESTM1.DAT",
                   {message("Spam King", "All", "Cheap watches", {"Buy now"}),
                    message("Joe", "Sysop", "Hello", {"Nice board"}),
                    message("Ann", "All", "Party", {"Saturday", "Bring cheap PILLS"})});
    writeBaseFiles(msgs, "TESTM2.HDR", "TESTM2.DAT", {message("Bob", "spam king", "Re: watches")});
  }
  // The mode is all that differs between tests. The listed word is in lower case while the message
  // has PILLS, so a hit also shows that case does not count.
  void configure(const std::string& actionMode) {
    writeConfiguration(dir / "postsift.cfg", {.boardDirectory = "C:\\RENEGADE\\",
                                              .actionMode = actionMode,
                                              .users = {"Spam King"},
                                              .words = {"pills"}});
  }
  // Gives one number per message, in header order: 1 for a deleted message, 0 for one still there.
  // The area is the file name without its extension.
  std::vector<int> statuses(const std::string& area) const {
    return headerStatuses(dir / "drive" / "RENEGADE" / "MSGS" / (area + ".HDR"));
  }
};

TEST_F(BatchTest, CronStyleAutoRunWritesAPlainTranscript) {
  configure("AUTO");
  PtyRun run(dir, {.outputToPipe = true, .input = ""});
  ASSERT_EQ(run.finish(), 0) << run.errors();
  EXPECT_EQ(anyRunId(afterRunLine(run.output())),
            "POSTSIFT, v2.60 (04-06-96)\n"
            "Reading POSTSIFT.CFG...\n"
            "Reading C:\\RENEGADE\\RENEGADE.DAT...\n"
            // The fixture has private mail, which a run without --private-mail leaves alone.
            "Private mail (MEMAIL.DAT) was not searched: --private-mail searches it too.\n"
            "Searching #1 Test Message Area #1 for UNWANTED Messages...\n"
            "Deleting Message #1\n"
            "To     : ALL\n"
            "From   : SPAM KING\n"
            "Subject: Cheap watches\n"
            "Matched: \"SPAM KING\" in From Field\n"
            "Deleting Message #3\n"
            "To     : ALL\n"
            "From   : ANN\n"
            "Subject: Party\n"
            "Matched: \"PILLS\" in the Following Line of Message Text:\n"
            "\n"
            "Bring cheap PILLS\n"
            "Searching #2 Test Message Area #2 for UNWANTED Messages...\n"
            "Deleting Message #1\n"
            "To     : SPAM KING\n"
            "From   : BOB\n"
            "Subject: Re: watches\n"
            "Matched: \"SPAM KING\" in To Field\n"
            "Search for UNWANTED Messages is Complete...\n"
            "Base #1 Test Message Area #1: 3 messages searched (0 already deleted), 2 deleted\n"
            "Base #2 Test Message Area #2: 1 message searched (0 already deleted), 1 deleted\n"
            "Totals: 4 messages searched in 2 bases (0 already deleted), 3 deleted.\n" +
                kWayBackOfAnyRun + "\nEnd of run: completed.\n");
  EXPECT_EQ(run.output().find('\x1b'), std::string::npos);
  EXPECT_EQ(run.terminalBytes(), "");
  ASSERT_TRUE(run.recordedWaits().has_value());
  EXPECT_EQ(run.recordedWaits()->count, 0u) << "nobody watches a screen that is not shown";
  EXPECT_EQ(statuses("TESTM1"), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(statuses("TESTM2"), (std::vector<int>{1}));
}

// Nightly logs appended to one file are told apart: each transcript begins with its run's id,
// the very id of its lines in DELETED.LOG; a dry run's says so.
// On a board with private mail, a run that does not search it says so: a terminal below the
// finished screen, before the totals (the screen itself is the board's), a transcript right
// after the reading lines. A run with --private-mail says nothing of it.
TEST_F(BatchTest, PrivateMailLeftUnsearchedIsSaid) {
  configure("AUTO");
  const std::string said =
      "Private mail (MEMAIL.DAT) was not searched: --private-mail searches it too.";
  PtyRun run(dir, {});
  ASSERT_EQ(run.finish(), 0) << run.errors();
  const EmulatedTerminal& t = run.terminal();
  EXPECT_EQ(t.rowText(12), "Search for UNWANTED Messages is Complete...");
  EXPECT_EQ(t.rowText(14), said);
  EXPECT_TRUE(t.rowText(15).starts_with("Totals: 4 messages searched in 2 bases")) << t.rowText(15);
  for (int row = 1; row <= 13; ++row)
    EXPECT_EQ(t.rowText(row).find("Private mail"), std::string::npos);

  PtyRun searched(dir, {.arguments = {"--private-mail"}});
  ASSERT_EQ(searched.finish(), 0) << searched.errors();
  EXPECT_TRUE(searched.terminal().rowText(14).starts_with("Totals: "))
      << searched.terminal().rowText(14);

  fs::remove(dir / "drive" / "RENEGADE" / "DATA" / "MEMAIL.DAT");
  PtyRun none(dir, {.outputToPipe = true, .input = ""});
  ASSERT_EQ(none.finish(), 0) << none.errors();
  EXPECT_EQ(none.output().find("Private mail"), std::string::npos) << none.output();
}

// A newcomer's first mistakes, each met by the real binary with the line to change: what to
// check in line 1 when RENEGADE.DAT cannot be opened, a word on a name saved in Windows' ANSI,
// and a skip list that names the private mail base (accepted where MEMAIL.DAT names it).
TEST_F(BatchTest, FirstMistakesMeetTheLineToChange) {
  const std::string lineOne = "postsift: Line 1 of postsift.cfg gives the board's folder as ";
  const std::string ansi =
      "postsift: postsift.cfg line 5: \"J\xE2\x95\x93RG M\xE2\x96\x84LLER\" has box-drawing "
      "characters where letters may be meant: the file looks saved in Windows' ANSI, which is "
      "read as code page 437. Save it as UTF-8.\n";
  struct Case {
    const char* what;
    ConfigurationPlan plan;
    std::function<void()> before;
    int exitCode;
    std::string errorsEnd;  // what standard error ends with
  } cases[] = {
      {"no final separator",
       {.boardDirectory = "C:\\RENEGADE", .actionMode = "AUTO", .users = {"nobody"}},
       [] {},
       2,
       lineOne + "\"C:\\RENEGADE\": end it with its separator (C:\\RENEGADE\\).\n"},
      {"a trailing blank",
       {.boardDirectory = "C:\\RENEGADE\\ ", .actionMode = "AUTO", .users = {"nobody"}},
       [] {},
       2,
       lineOne +
           "\"C:\\RENEGADE\\ \": take away the blank at its end, which is part of the path.\n"},
      {"no link for the drive",
       {.boardDirectory = "C:\\RENEGADE\\", .actionMode = "AUTO", .users = {"nobody"}},
       [this] { fs::remove(dir / "C:"); },
       3,
       lineOne + "\"C:\\RENEGADE\\\": the folder postsift runs from needs a link named C: to "
                 "the drive's folder (ln -s /srv/dos/c C:, as the README explains).\n"},
      {"a name saved in Windows' ANSI",
       {.boardDirectory = "C:\\RENEGADE\\", .actionMode = "AUTO", .users = {"J\xD6RG M\xDCLLER"}},
       [] {},
       0,
       ansi},
      {"a name a DOS editor saved",
       {.boardDirectory = "C:\\RENEGADE\\", .actionMode = "AUTO", .users = {"J\x94RG M\x81LLER"}},
       [] {},
       0,
       ""},
      {"the private mail base skipped",
       {.boardDirectory = "C:\\RENEGADE\\", .actionMode = "AUTO", .skips = {"EMAIL"}},
       [] {},
       0,
       ""},
      {"the private mail base skipped on a board without it",
       {.boardDirectory = "C:\\RENEGADE\\", .actionMode = "AUTO", .skips = {"EMAIL"}},
       [this] { fs::remove(dir / "drive" / "RENEGADE" / "DATA" / "MEMAIL.DAT"); },
       106,
       "postsift: postsift.cfg line 7: \"EMAIL\" names no message base (skip list)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeConfiguration(dir / "postsift.cfg", c.plan);
    c.before();
    PtyRun run(dir, {.outputToPipe = true, .input = ""});
    EXPECT_EQ(run.finish(), c.exitCode) << run.errors();
    if (c.errorsEnd.empty()) {
      EXPECT_EQ(run.errors(), "");
    } else {
      EXPECT_TRUE(run.errors().ends_with(c.errorsEnd)) << run.errors();
      // The transcript has the same line, where it happened.
      EXPECT_NE(run.output().find(c.errorsEnd.substr(std::string("postsift: ").size())),
                std::string::npos)
          << run.output();
    }
    if (!fs::exists(dir / "C:")) fs::create_directory_symlink("drive", dir / "C:");
    fs::remove(dir / "ERRORS.LOG");
  }
}

TEST_F(BatchTest, EachTranscriptNamesItsRunAsDeletedLogDoes) {
  configure("AUTO");
  const auto idOf = [](const std::string& output) {
    const std::string start = "postsift 2.60 run ";
    EXPECT_TRUE(output.starts_with(start)) << output;
    return output.substr(start.size(), output.find(", configuration ") - start.size());
  };
  PtyRun dry(dir, {.arguments = {"--dry-run", "postsift.cfg"}, .outputToPipe = true, .input = ""});
  ASSERT_EQ(dry.finish(), 0) << dry.errors();
  EXPECT_TRUE(idOf(dry.output()).ends_with(" dry run")) << dry.output();
  EXPECT_NE(dry.output().find(", configuration postsift.cfg\nPOSTSIFT, v2.60"), std::string::npos);

  PtyRun run(dir, {.outputToPipe = true, .input = ""});
  ASSERT_EQ(run.finish(), 0) << run.errors();
  const std::string id = idOf(run.output());
  EXPECT_TRUE(std::regex_match(
      id, std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} pid \\d+")))
      << id;
  const std::vector<DeletionEntry> journal = journalEntries(dir / kDeletionLogName);
  ASSERT_EQ(journal.size(), 3u);
  for (const DeletionEntry& e : journal) EXPECT_EQ(e.run, id);
  // Its way back names the same run.
  EXPECT_NE(run.output().find("\nTo set them back: postsift --undelete --run \"" + id + "\"\n"),
            std::string::npos)
      << run.output();
  EXPECT_NE(idOf(dry.output()), id + " dry run");
}

// The way back that ends a run is a command a shell takes as it stands: pasted as it is, it
// sets back what the run deleted, with the configuration the run was given.
TEST_F(BatchTest, TheWayBackIsACommandThatAShellTakesAsItStands) {
  fs::create_directory(dir / "my bbs");
  const std::string config = "my bbs/sysop's $HOME `x` &!.cfg";
  writeConfiguration(dir / config, {.boardDirectory = "C:\\RENEGADE\\",
                                    .actionMode = "AUTO",
                                    .users = {"Spam King"},
                                    .words = {"pills"}});
  PtyRun run(dir, {.arguments = {config}, .outputToPipe = true, .input = "", .realClock = true});
  ASSERT_EQ(run.finish(), 0) << run.errors();
  EXPECT_EQ(statuses("TESTM1"), (std::vector<int>{1, 0, 1}));
  std::smatch found;
  const std::string output = run.output();
  ASSERT_TRUE(std::regex_search(output, found,
                                std::regex("\nTo set them back: postsift (--undelete [^\n]*)\n")))
      << output;

  PtyRun shell(dir, {.arguments = {"-c", std::string(POSTSIFT_BINARY) + " " + found[1].str()},
                     .outputToPipe = true,
                     .input = "",
                     .program = "/bin/sh"});
  ASSERT_EQ(shell.finish(), 0) << shell.output() << shell.errors();
  EXPECT_NE(shell.output().find("Undelete: 3 lines, 3 restored, "), std::string::npos)
      << shell.output();
  EXPECT_EQ(statuses("TESTM1"), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(statuses("TESTM2"), (std::vector<int>{0}));
}

TEST_F(BatchTest, PipedAskAnswersAreTakenByteByByteAndTheirEndStopsTheRun) {
  configure("ASK");
  // Keep the first, delete the second; then the input ends, and the rest is not searched.
  PtyRun run(dir, {.outputToPipe = true, .input = "ny"});
  ASSERT_EQ(run.finish(), 10) << run.errors();
  EXPECT_EQ(statuses("TESTM1"), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(statuses("TESTM2"), (std::vector<int>{0}));
  const std::string& out = run.output();
  EXPECT_NE(out.find("Delete Message #1 (Y/N) ? N\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Delete Message #3 (Y/N) ? Y\nDeleting Message #3\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("Delete Message #1 (Y/N) ? (end of answers)\nDate : "), std::string::npos)
      << out;
  EXPECT_TRUE(anyRunId(out).ends_with(
      "Program Termination\n"
      "Search Incomplete\n"
      "Base #1 Test Message Area #1: 3 messages searched (0 already deleted), 1 "
      "deleted, 1 kept\n"
      "Base #2 Test Message Area #2: 1 message searched (0 already deleted), 0 "
      "deleted, 0 kept\n"
      "Totals: 4 messages searched in 2 bases (0 already deleted), 1 deleted, 1 "
      "kept.\n" +
      kWayBackOfAnyRun + "\nEnd of run: answers ended at base #2 message #1.\n"))
      << out;
  EXPECT_EQ(out.find("Search for UNWANTED Messages is Complete..."), std::string::npos);
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  const std::vector<std::uint8_t> log = readFile(dir / "ERRORS.LOG");
  EXPECT_NE(
      std::string(log.begin(), log.end()).find("Program Termination\r\nSearch Incomplete\r\n"),
      std::string::npos);
}

// The nightly run deleted too much: the sysop, on the terminal, takes the run back.
TEST_F(BatchTest, TheLatestRunIsTakenBackOnTheTerminal) {
  configure("AUTO");
  // The whole header file is kept, so the comparison after the undelete covers every byte and not
  // just the status.
  const auto before = readFile(dir / "drive" / "RENEGADE" / "MSGS" / "TESTM1.HDR");
  PtyRun run(dir, {.outputToPipe = true, .input = ""});
  ASSERT_EQ(run.finish(), 0) << run.errors();
  // Without this check, a first run that deleted nothing would let the comparison with the earlier
  // bytes pass.
  ASSERT_EQ(statuses("TESTM1"), (std::vector<int>{1, 0, 1}));

  PtyRun back(dir, {.arguments = {"--undelete"}});
  EXPECT_EQ(back.finish(), 0) << back.errors();
  // This output goes to the terminal, which turns each line feed into CR LF.
  EXPECT_EQ(back.output(),
            "DELETED.LOG line 1: base #1 Test Message Area #1 message #1 (From SPAM KING, "
            "Subject \"Cheap watches\"): restored\r\n"
            "DELETED.LOG line 2: base #1 Test Message Area #1 message #3 (From ANN, Subject "
            "\"Party\"): restored\r\n"
            "DELETED.LOG line 3: base #2 Test Message Area #2 message #1 (From BOB, Subject "
            "\"Re: watches\"): restored\r\n"
            "Undelete: 3 lines, 3 restored, 0 already not deleted, 0 not restored.\r\n"
            "The users and words that deleted them will delete them again on the next run unless "
            "the configuration changes.\r\n");
  EXPECT_EQ(readFile(dir / "drive" / "RENEGADE" / "MSGS" / "TESTM1.HDR"), before);
  EXPECT_EQ(statuses("TESTM2"), (std::vector<int>{0}));
  EXPECT_FALSE(fs::exists(dir / "ERRORS.LOG"));
}

// cron's kill ends the run as a break does; the last line says so, not that a key was pressed.
// A batch run makes no wait to be caught in: this one stops at a prompt, its keys on the terminal.
TEST_F(BatchTest, ASignalToStopEndsTheTranscriptAsBrokenOff) {
  configure("ASK");
  // Both signals can use the same board, since a run stopped at its first prompt deletes nothing.
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    fs::remove(dir / "ERRORS.LOG");
    PtyRun run(dir, {.outputToPipe = true});
    // The signal must find the run at its prompt; sent earlier, it could end the run before
    // message 1 was counted.
    ASSERT_TRUE(run.waitUntil([&] { return run.output().ends_with("(Y/N) ?"); })) << run.output();
    run.signal(signal);
    ASSERT_EQ(run.finish(), 255) << run.errors();
    // Only the base reached so far is listed, with the one message that was being asked about, and
    // the totals say "so far".
    EXPECT_TRUE(run.output().ends_with(
        "Program Termination\n255\n"
        "Base #1 Test Message Area #1: 1 message searched (0 already "
        "deleted), 0 deleted, 0 kept\n"
        "Totals so far: 1 message searched in 1 base (0 already deleted), 0 deleted, 0 kept.\nEnd "
        "of run: broken off (Ctrl-C or a signal to stop).\n"))
        << run.output();
    EXPECT_EQ(statuses("TESTM1"), (std::vector<int>{0, 0, 0}));
  }
}

}  // namespace
}  // namespace postsift::testing
