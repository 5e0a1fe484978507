// Nothing outside the board: a header file is written only as the very file the board was read
// with, never through a link in its place, and the logs are never reached through a link that
// someone else planted. What a host answers is put between the file layer and the host's, so
// that the same runs show the same on every host: a file renamed over the header after the
// board was listed, a link refused where a header file or a log should be.
#include <gtest/gtest.h>

#include <string_view>

#include "bbs/layout.h"
#include "bbs/records.h"
#include "board_plan/board_plan.h"
#include "journal/deletion_log.h"
#include "platform/files/file_system.h"
#include "support/journal.h"
#include "support/scenario.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;
namespace h = layout::header;
namespace os = platform::os;

const std::string kDryRun = "1999-03-07 03:00:12.000 pid 0 dry run";
const std::string kDeletingRun = "1999-03-07 03:00:12.000 pid 1";

class OutsideBoardTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    writeTheBoard();
    writeConfiguration(
        "postsift.cfg",
        {.boardDirectory = directoryOf(dir / "board"), .actionMode = "AUTO", .users = {"SPAM"}});
    general = dir / "board" / "msgs" / "GENERAL.hdr";
    // Another file with the very bytes of the board's: every check of a line passes there.
    fs::create_directory(dir / "outside");
    outside = dir / "outside" / "VICTIM.HDR";
  }
  void TearDown() override {
    planFileFault();
    ScenarioTest::TearDown();
  }

  // General, whose message #2 is unwanted, and Later, whose one message is.
  void writeTheBoard() const {
    writeBoard(dir / "board",
               BoardPlan{.bases = {BasePlan{.name = "General",
                                            .fileName = "GENERAL",
                                            .messages = {message("Ann", "All", "hello"),
                                                         message("Spam", "All", "deals"),
                                                         message("Bob", "All", "lunch")}},
                                   BasePlan{.name = "Later",
                                            .fileName = "LATER",
                                            .messages = {message("Spam", "All", "more")}}}});
  }

  // A line for record 1 of the header file, whose path on this host is `hostPath`: a line of a
  // dry run's list, or one of DELETED.LOG.
  std::string lineFor(const fs::path& hostPath, bool hit) const {
    return spamDealsLine(hit ? kDryRun : kDeletingRun, hostPath, readFile(general));
  }
  static bool deletedAt(const std::vector<std::uint8_t>& bytes, std::size_t record) {
    return (bytes[record * h::kSize + h::kStatusOffset] & h::kDeletedBit) != 0;
  }
  static void setDeleted(const fs::path& file, std::size_t record) {
    std::vector<std::uint8_t> bytes = readFile(file);
    bytes[record * h::kSize + h::kStatusOffset] |= h::kDeletedBit;
    writeFile(file, bytes);
  }

  fs::path general;
  fs::path outside;
};

bool endsWith(std::string_view path, std::string_view name) {
  return path.ends_with(name);
}

// An open of the header file by a run that acts on lines finds another file in its place: one
// renamed over it, with the same bytes. The first open is the list of the board's header
// files; --delete opens it then for the look before the journal line and once more for the
// change, --undelete for the change alone. Nothing is written anywhere, and the line says why.
TEST_F(OutsideBoardTest, AHeaderFileReplacedAfterTheBoardWasListedIsLeftAlone) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    bool hit;
    const char* done;
    int opens;
  } cases[] = {
      {"delete", {"--delete", "list.txt"}, true, "deleted", 3},
      {"undelete", {"--undelete", "list.txt"}, false, "restored", 2},
  };
  for (const Case& c : cases) {
    for (int swappedAt = 1; swappedAt <= c.opens; ++swappedAt) {
      const bool swapped = swappedAt > 1;
      SCOPED_TRACE(std::string(c.what) +
                   (swapped ? ", swapped at open " + std::to_string(swappedAt) : ", as listed"));
      writeTheBoard();
      if (!c.hit) setDeleted(general, 1);
      fs::remove(outside);
      fs::copy_file(general, outside);
      writeFile("list.txt", lineFor(general, c.hit));
      fs::remove(kDeletionLogName);
      // Two files of the same bytes are two files all the same: a host that tells none apart
      // would let this test pass for nothing.
      platform::FileIdentity board, other;
      ASSERT_EQ(platform::identifyPath(general.string(), board), platform::dosError::kNone);
      ASSERT_EQ(platform::identifyPath(outside.string(), other), platform::dosError::kNone);
      ASSERT_NE(board, other);
      ASSERT_NE(board, platform::FileIdentity{});
      const std::vector<std::uint8_t> before = readFile(general);

      int headerOpens = 0;
      FileFault fault{.atOpen = [&](std::string_view path, const os::OpenMode&) {
        if (endsWith(path, "GENERAL.hdr") && ++headerOpens == swappedAt && swapped)
          fs::rename(outside, general);
        return std::optional<os::Result>();
      }};
      const RunResult r = run(c.arguments, fault);
      EXPECT_EQ(headerOpens, swapped ? swappedAt : c.opens);
      const std::vector<std::uint8_t> now = readFile(general);
      if (!swapped) {
        EXPECT_EQ(r.exitCode, 0) << r.standardOutput;
        EXPECT_NE(r.standardOutput.find(std::string("): ") + c.done + "\n"), std::string::npos)
            << r.standardOutput;
        EXPECT_NE(deletedAt(now, 1), deletedAt(before, 1));
        continue;
      }
      EXPECT_EQ(r.exitCode, 10) << r.standardOutput;
      EXPECT_NE(r.standardOutput.find("): header file replaced meanwhile, left alone\n"),
                std::string::npos)
          << r.standardOutput;
      // What is there now is the other file, byte for byte as it was.
      EXPECT_EQ(now, before);
      EXPECT_FALSE(fs::exists(outside));
    }
  }
}

// What a host answers for a header file that is a link in its folder (on Windows a symbolic
// link or a junction): the scan passes its base over, a dry run too (it would show another
// file's bytes), and a run on lines leaves them alone; no byte of the file it leads to, here
// the board's own, changes.
TEST_F(OutsideBoardTest, AHeaderFileThatIsALinkIsNeverOpenedAsTheBoards) {
  const std::string refusal = "a symbolic link to " + outside.string() + ", not a regular file";
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* list;  // the line's kind, for a run on lines
  } cases[] = {
      {"scan", {}, nullptr},
      {"dry run", {"--dry-run"}, nullptr},
      {"delete", {"--delete", "list.txt"}, "hit"},
      {"delete dry run", {"--delete", "--dry-run", "list.txt"}, "hit"},
      {"undelete", {"--undelete", "list.txt"}, "journal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeTheBoard();
    if (c.list != nullptr) {
      if (std::string_view(c.list) == "journal") setDeleted(general, 1);
      writeFile("list.txt", lineFor(general, std::string_view(c.list) == "hit"));
    }
    fs::remove(kDeletionLogName);
    const std::vector<std::uint8_t> before = readFile(general);
    int refused = 0;
    FileFault fault{.atOpen = [&](std::string_view path, const os::OpenMode& mode) {
      if (!endsWith(path, "GENERAL.hdr")) return std::optional<os::Result>();
      EXPECT_EQ(mode.lastLink, platform::LastLink::kRefuse);
      ++refused;
      os::Result link = os::linkRefusal("a symbolic link", outside.string());
      link.hostPlace = general.string();
      return std::optional<os::Result>(link);
    }};
    const RunResult r = run(c.arguments, fault);
    EXPECT_GT(refused, 0);
    EXPECT_EQ(r.exitCode, 10);
    EXPECT_EQ(readFile(general), before);
    if (c.list == nullptr) {
      ASSERT_FALSE(r.diagnostics.empty());
      const std::string& line = r.diagnostics.front();
      EXPECT_TRUE(line.starts_with("postsift: base #1 passed over: cannot open ")) << line;
      EXPECT_TRUE(line.ends_with("GENERAL.hdr: " + general.string() + " (" + refusal + ")"))
          << line;
      // The next base is searched as ever.
      const bool dryRun = c.arguments.size() == 1;
      EXPECT_EQ(deletedAt(readFile(dir / "board" / "msgs" / "LATER.hdr"), 0), !dryRun);
    } else {
      EXPECT_NE(r.standardOutput.find("list.txt line 1: base #1 General message #2 (From SPAM, "
                                      "Subject \"deals\"): a link out of the board, left alone\n"),
                std::string::npos)
          << r.standardOutput;
    }
  }
}

// A log that a host answers for as a link planted in its place: DELETED.LOG is refused before
// anything is searched (5); ERRORS.LOG gets no entry, and the run keeps its own exit code.
TEST_F(OutsideBoardTest, ALogThatIsALinkIsNotFollowed) {
  const auto plant = [this](std::string_view name, platform::LastLink rule, std::string why) {
    return FileFault{.atOpen = [=, this](std::string_view path, const os::OpenMode& mode) {
      if (path != name) return std::optional<os::Result>();
      EXPECT_EQ(mode.lastLink, rule) << name;
      os::Result link = os::linkRefusal("a symbolic link", outside.string(), why);
      link.hostPlace = (dir / std::string(name)).string();
      return std::optional<os::Result>(link);
    }};
  };
  const std::vector<std::uint8_t> before = readFile(general);
  const RunResult journal =
      run({}, plant(kDeletionLogName, platform::LastLink::kRefuse, ", not a regular file"));
  EXPECT_EQ(journal.exitCode, 5);
  ASSERT_FALSE(journal.diagnostics.empty());
  EXPECT_EQ(journal.diagnostics.back(),
            "postsift: cannot open DELETED.LOG: " + (dir / "DELETED.LOG").string() +
                " (a symbolic link to " + outside.string() + ", not a regular file)");
  EXPECT_EQ(readFile(general), before);
  EXPECT_TRUE(fs::exists("ERRORS.LOG"));
  fs::remove("ERRORS.LOG");

  fs::remove("postsift.cfg");
  // The entry the host answers for: its bytes are never looked at.
  const std::string placed = "not the log\r\n";
  writeFile("ERRORS.LOG", placed);
  const std::string why = " owned by another user (uid 65534), not followed";
  const RunResult log = run({}, plant("ERRORS.LOG", platform::LastLink::kFollowTrusted, why));
  EXPECT_EQ(log.exitCode, 2);
  EXPECT_EQ(readFile("ERRORS.LOG"), std::vector<std::uint8_t>(placed.begin(), placed.end()));
  ASSERT_EQ(log.diagnostics.size(), 2u);
  EXPECT_TRUE(log.diagnostics[0].starts_with("postsift: cannot open postsift.cfg"));
  EXPECT_EQ(log.diagnostics[1],
            "postsift: cannot open ERRORS.LOG: " + (dir / "ERRORS.LOG").string() +
                " (a symbolic link to " + outside.string() + why + "); no entry was written");
  // The entry is still shown.
  bool shown = false;
  for (int row = 1; row <= platform::kScreenRows; ++row)
    shown = shown || log.row(row) == "Run-Time ERROR 2 Has Occurred";
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace postsift::testing
