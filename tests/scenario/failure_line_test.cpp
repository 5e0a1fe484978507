// The line on standard error that names the file operation a run ended by: the operation, the
// path as the configuration or the board gave it, where that is on this host (or where finding
// it stopped), and the system's reason; and no such line for any other end.
#include <gtest/gtest.h>

#include "board_plan/board_plan.h"
#include "journal/deletion_log.h"
#include "platform/core/break_flag.h"
#include "support/scenario.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;

class FailureLineTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    writeDosBoard();
  }

  // A board kept for DOS under drive/RENEGADE in the current directory, reached through the
  // link C:, with a searched base that has no .hdr (passed over) before one that matches a
  // word.
  void writeDosBoard() {
    here = fs::current_path().string();
    BoardPlan board;
    board.dataFolder = "DATA";
    board.messageFolder = "MSGS";
    board.storedDataDirectory = "C:\\RENEGADE\\DATA\\";
    board.storedMessageDirectory = "C:\\RENEGADE\\MSGS\\";
    board.bases = {
        BasePlan{.name = "Gone", .fileName = "GONE", .writeHeaders = false},
        BasePlan{.name = "General",
                 .fileName = "GENERAL",
                 .messages = {message("Joe", "All", "hello", {"cheap pills"})}},
    };
    writeBoard("drive/RENEGADE", board);
    if (!fs::is_symlink("C:")) fs::create_directory_symlink("drive", "C:");
    writeConfiguration(
        "postsift.cfg",
        {.boardDirectory = "C:\\RENEGADE\\", .actionMode = "auto", .words = {"pills"}});
  }

  // The lines for standard error of a run that must end with `code`.
  std::vector<std::string> linesOfRunEndingWith(int code, FileFault fault = {}) {
    RunResult r = run({}, std::move(fault));
    EXPECT_EQ(r.exitCode, code);
    return r.diagnostics;
  }

  std::string here;
};

TEST_F(FailureLineTest, AFileNotFoundNamesWhereFindingItStopped) {
  struct Case {
    const char* what;
    std::function<void(const std::string& here)> damage;
    int code;
    std::string line;  // "@" stands for the current directory
    // After a RENEGADE.DAT that cannot be opened: what to check in line 1.
    std::string hint = "";
  } cases[] = {
      {"no configuration", [](const std::string&) { fs::remove("postsift.cfg"); }, 2,
       "postsift: cannot open postsift.cfg: no \"postsift.cfg\" in @ (No such file or directory)"},
      {"no C: link", [](const std::string&) { fs::remove("C:"); }, 3,
       "postsift: cannot open C:\\RENEGADE\\renegade.dat: no \"C:\" in @ (No such file or "
       "directory)",
       "postsift: Line 1 of postsift.cfg gives the board's folder as \"C:\\RENEGADE\\\": the "
       "folder postsift runs from needs a link named C: to the drive's folder (ln -s /srv/dos/c "
       "C:, as the README explains)."},
      {"a C: link that leads nowhere",
       [](const std::string& here) {
         fs::remove("C:");
         fs::create_directory_symlink(here + "/unmounted", "C:");
       },
       3,
       "postsift: cannot open C:\\RENEGADE\\renegade.dat: no \"RENEGADE\" in @/C:, a link to "
       "@/unmounted that leads nowhere (No such file or directory)",
       "postsift: Line 1 of postsift.cfg gives the board's folder as \"C:\\RENEGADE\\\": check "
       "that the board's RENEGADE.DAT is in that folder."},
      {"no data directory", [](const std::string&) { fs::remove_all("drive/RENEGADE/DATA"); }, 3,
       "postsift: cannot open C:\\RENEGADE\\DATA\\mbases.dat: no \"DATA\" in @/C:/RENEGADE (No "
       "such file or directory)"},
      // After the passed-over base, whose failed open is not what ended the run.
      {"no text file", [](const std::string&) { fs::remove("drive/RENEGADE/MSGS/GENERAL.dat"); }, 2,
       "postsift: cannot open C:\\RENEGADE\\MSGS\\GENERAL.dat: no \"GENERAL.dat\" in "
       "@/C:/RENEGADE/MSGS (No such file or directory)"},
      {"a short system file",
       [](const std::string&) { fs::resize_file("drive/RENEGADE/renegade.dat", 100); }, 100,
       "postsift: cannot read C:\\RENEGADE\\renegade.dat: @/C:/RENEGADE/renegade.dat (read past "
       "the end)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path own = dir / std::to_string(++n);
    fs::create_directory(own);
    fs::current_path(own);
    writeDosBoard();
    c.damage(here);
    std::string expected = c.line;
    for (std::size_t at = expected.find('@'); at != std::string::npos; at = expected.find('@'))
      expected.replace(at, 1, here);
    std::vector<std::string> lines{expected};
    if (!c.hint.empty()) lines.push_back(c.hint);
    EXPECT_EQ(linesOfRunEndingWith(c.code), lines);
    fs::current_path(dir);
  }
}

TEST_F(FailureLineTest, EachOperationOnAnOpenFileIsNamedWithItsReason) {
  // The operations on RENEGADE.DAT follow the wait after its reading line: open, size, the
  // read of its head, the read of its record, close.
  long before = 0;
  clock.onWait = [&](unsigned) {
    if (clock.waits.size() == 2) before = fileOperationCount();
  };
  ASSERT_EQ(linesOfRunEndingWith(0), std::vector<std::string>{});
  ASSERT_GT(before, 0);
  clock.onWait = nullptr;

  const std::string path = "C:\\RENEGADE\\renegade.dat: " + here + "/C:/RENEGADE/renegade.dat";
  struct Case {
    long operation;
    platform::IoStatus cause;
    std::string line;
  } cases[] = {
      {1, 5, "postsift: cannot open " + path + " (Permission denied)"},
      {2, 6, "postsift: cannot take the size of " + path + " (Bad file descriptor)"},
      {3, 100, "postsift: cannot read " + path + " (read past the end)"},
      {4, 101, "postsift: cannot read " + path + " (Input/output error)"},
      {5, 6, "postsift: cannot close " + path + " (Bad file descriptor)"},
  };
  // Only an open that fails is followed by what to check in line 1.
  const std::string hint =
      "postsift: Line 1 of postsift.cfg gives the board's folder as \"C:\\RENEGADE\\\": check "
      "that the board's RENEGADE.DAT is in that folder.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> lines{c.line};
    if (c.operation == 1) lines.push_back(hint);
    EXPECT_EQ(linesOfRunEndingWith(c.cause, {.operation = before + c.operation, .cause = c.cause}),
              lines);
  }
}

TEST_F(FailureLineTest, TheErrorLogThatEndsTheRunIsNamedAfterTheRunsOwnFailure) {
  // The run ends for want of its configuration; then ERRORS.LOG cannot be written, which gives
  // the exit code. Both are named, the run's own cause first.
  fs::remove("postsift.cfg");
  const std::string cause = "postsift: cannot open postsift.cfg: no \"postsift.cfg\" in " + here +
                            " (No such file or directory)";
  fs::create_directory("ERRORS.LOG");
  EXPECT_EQ(linesOfRunEndingWith(105),
            (std::vector<std::string>{cause, "postsift: cannot write ERRORS.LOG: " + here +
                                                 "/ERRORS.LOG (file not open for output; opening "
                                                 "it failed: Is a directory)"}));
  fs::remove("ERRORS.LOG");
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  fs::create_symlink("/dev/full", "ERRORS.LOG");
  EXPECT_EQ(linesOfRunEndingWith(101),
            (std::vector<std::string>{cause, "postsift: cannot write ERRORS.LOG: " + here +
                                                 "/ERRORS.LOG (No space left on device)"}));
}

TEST_F(FailureLineTest, ABasePassedOverForAnyReasonButAMissingHeaderFileIsNamed) {
  // The header file is a directory: the run completes, the base is named, the other base (with
  // no header file at all) is not.
  fs::remove("drive/RENEGADE/MSGS/GENERAL.hdr");
  fs::create_directory("drive/RENEGADE/MSGS/GENERAL.hdr");
  writeConfiguration("postsift.cfg", {.boardDirectory = "C:\\RENEGADE\\", .actionMode = "auto"});
  EXPECT_EQ(linesOfRunEndingWith(10),
            std::vector<std::string>{"postsift: base #2 passed over: cannot open "
                                     "C:\\RENEGADE\\MSGS\\GENERAL.hdr: " +
                                     here + "/C:/RENEGADE/MSGS/GENERAL.hdr (Is a directory)"});

  // No message directory: every base is named.
  fs::remove_all("drive/RENEGADE/MSGS");
  const std::vector<std::string> lines = linesOfRunEndingWith(10);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "postsift: base #1 passed over: cannot open C:\\RENEGADE\\MSGS\\GONE.hdr: no "
            "\"MSGS\" in " +
                here + "/C:/RENEGADE (No such file or directory)");
  EXPECT_EQ(lines[1].rfind("postsift: base #2 passed over: cannot open ", 0), 0u) << lines[1];
}

TEST_F(FailureLineTest, AHeaderFileFoundOnlyInTwoOtherLetterCasesPassesItsBaseOverByName) {
  // The board asks for Gen.hdr; the folder holds GEN.HDR and gen.hdr, each with a message the
  // word would delete. Neither is guessed at, and neither is a missing file.
  fs::remove_all("drive/RENEGADE");
  const fs::path msgs = "drive/RENEGADE/MSGS";
  const std::vector<MessagePlan> spam = {message("Joe", "All", "hello", {"cheap pills"})};
  BoardPlan board =
      dosBoard("RENEGADE", {BasePlan{.name = "Gen", .fileName = "Gen"},
                            BasePlan{.name = "General", .fileName = "GENERAL", .messages = spam}});
  board.bases[0].writeHeaders = board.bases[0].writeText = false;
  writeBoard("drive/RENEGADE", board);
  writeBaseFiles(msgs, "GEN.HDR", "GEN.DAT", spam);
  writeBaseFiles(msgs, "gen.hdr", "gen.dat", spam);
  const std::vector<std::uint8_t> before = readFile(msgs / "GEN.HDR");
  EXPECT_EQ(linesOfRunEndingWith(10),
            std::vector<std::string>{
                "postsift: base #1 passed over: cannot open C:\\RENEGADE\\MSGS\\Gen.hdr: "
                "\"Gen.hdr\" matches more than one entry of " +
                here +
                "/C:/RENEGADE/MSGS: \"GEN.HDR\", \"gen.hdr\" (no guess between names that "
                "differ only in letter case)"});
  EXPECT_EQ(readFile(msgs / "GEN.HDR"), before);
  EXPECT_EQ(readFile(msgs / "gen.hdr"), before);
  EXPECT_EQ(headerStatuses(msgs / "GENERAL.HDR"), (std::vector<int>{1})) << "the next base";
}

TEST_F(FailureLineTest, NoLineWhenNoFileFailureEndedTheRun) {
  // A completed run past the passed-over base, whose open failed.
  long textClose = 0;
  clock.onWait = [&](unsigned ms) {
    if (ms == 1500) textClose = fileOperationCount() + 1;
  };
  EXPECT_EQ(linesOfRunEndingWith(0), std::vector<std::string>{});
  ASSERT_GT(textClose, 0);

  // The text file is closed after the deletion's wait; its failing close is tolerated too.
  // (The same run as the one counted: its journal empty again.)
  clock.onWait = nullptr;
  writeDosBoard();
  fs::remove(kDeletionLogName);
  EXPECT_EQ(linesOfRunEndingWith(0, {.operation = textClose, .cause = 6}),
            std::vector<std::string>{});

  // A break after the passed-over base: a termination, no file failure.
  writeDosBoard();
  clock.onWait = [&](unsigned ms) {
    if (ms == 1500) platform::requestBreak();
  };
  EXPECT_EQ(linesOfRunEndingWith(255), std::vector<std::string>{});
}

}  // namespace
}  // namespace postsift::testing
