// The program on a terminal with a board whose stored names name no file, or more than one:
// each such base is passed over and named on standard error once the screen is done, its
// files untouched, and the run completes with the bases after it searched.
#include <gtest/gtest.h>

#include <filesystem>

#include "board_plan/board_plan.h"
#include "terminal/pty_run.h"
#include "terminal/pty_test.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(PtyTest, BasesWhoseNamesNameNoOneFileArePassedOverByName) {
  const std::vector<MessagePlan> spam = {message("Spam King", "All", "Cheap watches")};
  const std::string zero(1, '\0');
  BoardPlan board =
      dosBoard("PSNAMES", {{.name = "Users", .fileName = "USERS.DAT" + zero},
                           {.name = "Modem", .fileName = "com1"},
                           {.name = "Gen", .fileName = "Gen"},
                           {.name = "General", .fileName = "GENERAL", .messages = spam}});
  for (int i = 0; i < 3; ++i) board.bases[i].writeHeaders = board.bases[i].writeText = false;
  const fs::path root = dir / "drive" / "PSNAMES";
  writeBoard(root, board);
  // What each of the first three would open, were its name taken as a POSIX host or DOS takes
  // it: each holds a message that AUTO would delete.
  const fs::path msgs = root / "MSGS";
  writeBaseFiles(msgs, "USERS.DAT", "USERS.DAT.DAT", spam);
  writeBaseFiles(msgs, "com1.hdr", "com1.dat", spam);
  writeBaseFiles(msgs, "GEN.HDR", "GEN.DAT", spam);
  writeBaseFiles(msgs, "gen.hdr", "gen.dat", spam);
  const std::vector<std::uint8_t> before = readFile(msgs / "GEN.HDR");
  fs::create_directory_symlink("drive", dir / "C:");
  writeConfiguration(
      dir / "postsift.cfg",
      {.boardDirectory = "C:\\PSNAMES\\", .actionMode = "auto", .users = {"spam king"}});

  // Three bases passed over: the search is incomplete.
  PtyRun run(dir, {});
  ASSERT_EQ(run.finish(), 10) << run.errors();
  EXPECT_EQ(run.errors(),
            "postsift: base #1 passed over: cannot open C:\\PSNAMES\\MSGS\\USERS.DAT\\x00.hdr (a "
            "zero byte in the name, which names no file)\n"
            "postsift: base #2 passed over: C:\\PSNAMES\\MSGS\\com1.hdr: Windows takes "
            "\"COM1\" for a device, not a file\n"
            "postsift: base #3 passed over: cannot open C:\\PSNAMES\\MSGS\\Gen.hdr: "
            "\"Gen.hdr\" matches more than one entry of " +
                fs::canonical(dir).string() +
                "/C:/PSNAMES/MSGS: \"GEN.HDR\", \"gen.hdr\" (no guess between names that differ "
                "only in letter case)\n");
  for (const char* name : {"USERS.DAT", "com1.hdr", "GEN.HDR", "gen.hdr"}) {
    EXPECT_EQ(readFile(msgs / name), before) << name;
  }
  EXPECT_EQ(headerStatuses(msgs / "GENERAL.HDR"), (std::vector<int>{1}));
  EXPECT_EQ(run.terminal().rowText(12), "Search for UNWANTED Messages is Complete...");
  EXPECT_EQ(run.terminal().rowText(15), "Program Termination");
  EXPECT_EQ(run.terminal().rowText(16), "Search Incomplete");
}

}  // namespace
}  // namespace postsift::testing
