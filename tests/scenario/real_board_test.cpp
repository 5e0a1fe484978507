// Whole scans of boards kept as DOS keeps them: the files of a real Renegade 1.25 installation
// (upper-case names, C:\ paths, the 1.20-1.40 layout) and an older-layout board with upper-case
// names, both reached through a "C:" link in the current directory.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "bbs/layout.h"
#include "board_plan/board_plan.h"
#include "support/journal.h"
#include "support/scenario.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;
constexpr std::size_t kHeader = layout::header::kSize;
constexpr std::size_t kStatus = layout::header::kStatusOffset;

using Files = std::map<std::string, std::vector<std::uint8_t>>;
using Places = std::vector<std::pair<std::string, std::uint64_t>>;

fs::path fixtureBoard() {
  return fs::path(POSTSIFT_FIXTURES_DIR) / "renegade-1.25";
}

class RealBoardTest : public ScenarioTest {
 protected:
  // The fixture copied as it is to drive/RENEGADE, the drive linked as C:.
  void copyFixture() {
    fs::create_directories(dir / "drive");
    fs::copy(fixtureBoard(), board(), fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(dir / "drive"))
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    linkDrive();
  }
  void linkDrive() { fs::create_directory_symlink("drive", dir / "C:"); }
  fs::path board() const { return dir / "drive" / "RENEGADE"; }

  void configure(const ConfigurationPlan& plan) { writeConfiguration("postsift.cfg", plan); }

  // Every entry below the current directory, links not followed; files with their bytes.
  // DELETED.LOG is looked at on its own (journalPlaces).
  Files snapshot() const {
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const std::string name = fs::relative(entry.path(), dir).string();
      if (name == kDeletionLogName) continue;
      files[name] = entry.is_regular_file() && !entry.is_symlink() ? readFile(entry.path())
                                                                   : std::vector<std::uint8_t>{};
    }
    return files;
  }

  // `before` with the deleted bit set in the listed headers of a header file.
  static void markDeleted(Files& before, const std::string& headerFile,
                          const std::vector<int>& indices) {
    for (int index : indices) before.at(headerFile).at(index * kHeader + kStatus) |= 1;
  }
};

// Messages for the fixture's two empty areas: what a listed user sent or received, a listed
// word in a text line, an already deleted one, and some to keep.
const std::vector<MessagePlan>& testm1() {
  static const std::vector<MessagePlan> messages = [] {
    auto old = message("Spam King", "All", "Old", {"gone"});
    old.status = 0x11;
    return std::vector<MessagePlan>{
        message("Spam King", "All", "Cheap watches", {"Buy now"}),
        message("Joe", "Sysop", "Hello", {"Nice board"}),
        message("Ann", "All", "Party", {"Saturday", "Bring cheap PILLS"}), old};
  }();
  return messages;
}
const std::vector<MessagePlan> kTestm2 = {message("Bob", "spam king", "Re: watches"),
                                          message("Carol", "All", "Lunch")};

TEST_F(RealBoardTest, Renegade125BoardAsInstalledIsScannedInAuto) {
  copyFixture();
  writeBaseFiles(board() / "MSGS", "TESTM1.HDR", "TESTM1.DAT", testm1());
  writeBaseFiles(board() / "MSGS", "TESTM2.HDR", "TESTM2.DAT", kTestm2);
  configure({.boardDirectory = "C:\\RENEGADE\\",
             .actionMode = "auto",
             .users = {"Spam King"},
             .words = {"pills"}});
  Files expected = snapshot();
  std::string readingLine;
  clock.onWait = [&](unsigned) {
    if (clock.waits.size() == 2) readingLine = currentEnvironmentScreen().trimmedRow(7);
  };

  RunResult r = run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(readingLine, "Reading C:\\RENEGADE\\RENEGADE.DAT...");
  EXPECT_EQ(r.row(7), "Searching #2 Test Message Area #2 for UNWANTED Messages...");
  EXPECT_EQ(r.row(12), "Search for UNWANTED Messages is Complete...");
  // Every header of both areas visited, three of them deleted.
  EXPECT_EQ(r.waits, (std::vector<unsigned>{1000, 1000, 10, 1500, 10, 10, 1500, 10, 10, 1500, 10}));
  markDeleted(expected, "drive/RENEGADE/MSGS/TESTM1.HDR", {0, 2});
  markDeleted(expected, "drive/RENEGADE/MSGS/TESTM2.HDR", {0});
  EXPECT_EQ(snapshot(), expected);  // and no ERRORS.LOG
  EXPECT_EQ(journalPlaces(), (Places{{"TESTM1.HDR", 0}, {"TESTM1.HDR", 2}, {"TESTM2.HDR", 0}}));
}

TEST_F(RealBoardTest, AskWithNoAnswersDeletesNothing) {
  copyFixture();
  writeBaseFiles(board() / "MSGS", "TESTM1.HDR", "TESTM1.DAT", testm1());
  writeBaseFiles(board() / "MSGS", "TESTM2.HDR", "TESTM2.DAT", kTestm2);
  configure({.boardDirectory = "C:\\RENEGADE\\", .users = {"Spam King"}, .words = {"pills"}});
  const Files before = snapshot();
  // The keyboard is at its end at once: the run ends there, the rest not searched.
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 10);
  EXPECT_EQ(r.row(9), "Found Message #1");
  EXPECT_EQ(r.row(15), "Delete Message #1 (Y/N) ?Date : 3/7/1999");
  EXPECT_EQ(r.row(16), "Program Termination");
  EXPECT_EQ(r.row(17), "Search Incomplete");
  EXPECT_EQ(r.filesOpenAtEnd, 0);
  Files after = snapshot();
  EXPECT_EQ(after.erase("ERRORS.LOG"), 1u);
  EXPECT_EQ(after, before);
  EXPECT_EQ(journalPlaces(), Places{});
}

TEST_F(RealBoardTest, NamesWrittenInUtf8FindTheBoardsCodePage437) {
  copyFixture();
  writeBaseFiles(board() / "MSGS", "TESTM1.HDR", "TESTM1.DAT",
                 {message("J\x94rg M\x81ller", "All",
                          "Gr\x81\xE1"
                          "e"),
                  message("Jorg Muller", "All", "Hallo", {"K\x84se zu verkaufen"})});
  configure({.boardDirectory = "C:\\RENEGADE\\",
             .actionMode = "auto",
             .users = {"J\xC3\xB6rg M\xC3\xBCller"},
             .words = {"k\xC3\xA4se"}});
  Files expected = snapshot();
  EXPECT_EQ(run().exitCode, 0);
  markDeleted(expected, "drive/RENEGADE/MSGS/TESTM1.HDR", {0, 1});
  EXPECT_EQ(snapshot(), expected);
  EXPECT_EQ(journalPlaces(), (Places{{"TESTM1.HDR", 0}, {"TESTM1.HDR", 1}}));
}

TEST_F(RealBoardTest, FreshInstallationScansCleanAndSkipsByAnyCase) {
  // No area has its files yet; the private mail area is not in MBASES.DAT and is never read,
  // though its one message is from a listed user. A torn record after the two is not an area.
  copyFixture();
  auto bases = readFile(board() / "DATA" / "MBASES.DAT");
  bases.resize(bases.size() + 412, 0x41);
  writeFile(board() / "DATA" / "MBASES.DAT", bases);
  configure({.boardDirectory = "c:\\renegade\\",
             .actionMode = "auto",
             .users = {"First Last"},
             .skips = {"testm2"}});
  const Files before = snapshot();
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.row(7), "Skipping #2 Test Message Area #2");
  EXPECT_EQ(r.waits, (std::vector<unsigned>{1000, 1000, 1000}));
  EXPECT_EQ(snapshot(), before);
}

// The fixture's one private message (from FIRST LAST, deleted there) as never deleted.
class PrivateMailTest : public RealBoardTest {
 protected:
  void SetUp() override {
    RealBoardTest::SetUp();
    copyFixture();
    auto headers = readFile(mail());
    headers.at(kStatus) &= ~1;
    writeFile(mail(), headers);
    configure({.boardDirectory = "C:\\RENEGADE\\", .actionMode = "auto", .users = {"First Last"}});
  }
  fs::path mail() const { return board() / "MSGS" / "EMAIL.HDR"; }
};

TEST_F(PrivateMailTest, IsSearchedFirstAsBaseZeroOnlyWhenAskedFor) {
  const Files before = snapshot();
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(journalPlaces(), Places{});

  Files expected = before;
  markDeleted(expected, "drive/RENEGADE/MSGS/EMAIL.HDR", {0});
  std::vector<std::string> shown;
  clock.onWait = [&](unsigned ms) {
    if (ms == 1500) shown.push_back(currentEnvironmentScreen().trimmedRow(7));
  };
  r = run({"--private-mail"});
  clock.onWait = nullptr;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(shown, std::vector<std::string>{"Searching #0 Private Mail for UNWANTED Messages..."});
  EXPECT_EQ(snapshot(), expected);
  const std::vector<DeletionEntry> journal = journalEntries();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].baseNumber, 0u);
  EXPECT_EQ(journal[0].baseName, "Private Mail");
  EXPECT_EQ(journal[0].subject, "New User Application");

  // And set back as any deletion.
  r = run({"--undelete"});
  EXPECT_EQ(r.exitCode, 0) << r.standardOutput;
  EXPECT_EQ(snapshot(), before);
}

// EMAIL.HDR, from MEMAIL.DAT, is a header file of the board's own for --undelete, asked for or
// not: the run that searched it is listed and set back as any, also when the skip list names it
// (which only a run with --private-mail takes).
TEST_F(PrivateMailTest, ItsDeletionsAreListedAndSetBackAsTheBoardsOwn) {
  const Files before = snapshot();
  ASSERT_EQ(run({"--private-mail"}).exitCode, 0);
  Files deleted = before;
  markDeleted(deleted, "drive/RENEGADE/MSGS/EMAIL.HDR", {0});
  ASSERT_EQ(snapshot(), deleted);
  RunResult listed = run({"--undelete", "--list"});
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_EQ(listed.standardOutput,
            "1999-03-07 03:00:12.000 pid 0: 1 line in base #0 Private Mail, deleted 1999-03-07 "
            "03:00:12\n"
            "DELETED.LOG: 1 run, 1 line.\n");

  configure({.boardDirectory = "C:\\RENEGADE\\",
             .actionMode = "auto",
             .users = {"First Last"},
             .skips = {"email"}});
  deleted = snapshot();
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--undelete", "--run", "1999-03-07 03:00:12.000 pid 0"},
        std::vector<std::string>{"--undelete"}}) {
    SCOPED_TRACE(arguments.size());
    writeFile(mail(), deleted.at("drive/RENEGADE/MSGS/EMAIL.HDR"));
    RunResult r = run(arguments);
    EXPECT_EQ(r.exitCode, 0) << r.standardOutput;
    EXPECT_TRUE(r.standardOutput.starts_with(
        "DELETED.LOG line 1: base #0 Private Mail message #1 (From FIRST LAST, Subject \"New User "
        "Application\"): restored\n"))
        << r.standardOutput;
    Files now = snapshot();
    now.erase("postsift.cfg");
    Files was = before;
    was.erase("postsift.cfg");
    EXPECT_EQ(now, was);
  }
}

TEST_F(PrivateMailTest, IsSearchedOnceAndSkippedByItsFileName) {
  // MBASES.DAT lists the private base too, as its second record.
  auto bases = readFile(board() / "DATA" / "MBASES.DAT");
  const auto mailRecord = readFile(board() / "DATA" / "MEMAIL.DAT");
  std::copy(mailRecord.begin(), mailRecord.end(), bases.begin() + 413);
  writeFile(board() / "DATA" / "MBASES.DAT", bases);
  const Files before = snapshot();
  RunResult r = run({"--private-mail"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(journalPlaces(), (Places{{"EMAIL.HDR", 0}}));
  EXPECT_EQ(r.row(7), "Skipping #2 Private Mail");

  // Named in the skip list, it is skipped; without the option it is not searched anyway, and the
  // entry names the board's private mail base all the same, so that one configuration serves
  // both kinds of run. Without MEMAIL.DAT it names no base.
  writeFile(mail(), before.at("drive/RENEGADE/MSGS/EMAIL.HDR"));
  fs::remove(kDeletionLogName);
  configure({.boardDirectory = "C:\\RENEGADE\\",
             .actionMode = "auto",
             .users = {"First Last"},
             .skips = {"email"}});
  writeFile(board() / "DATA" / "MBASES.DAT", readFile(fixtureBoard() / "DATA" / "MBASES.DAT"));
  r = run({"--private-mail"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(journalPlaces(), Places{});
  r = run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(journalPlaces(), Places{});
  EXPECT_TRUE(r.diagnostics.empty()) << r.diagnostics.front();
  fs::remove(board() / "DATA" / "MEMAIL.DAT");
  r = run();
  EXPECT_EQ(r.exitCode, 106);
  ASSERT_FALSE(r.diagnostics.empty());
  EXPECT_NE(r.diagnostics.back().find("\"email\" names no message base"), std::string::npos)
      << r.diagnostics.back();
}

TEST_F(PrivateMailTest, WithoutMemailDatTheRunEndsAsWithoutMbasesDat) {
  fs::remove(board() / "DATA" / "MEMAIL.DAT");
  const Files before = snapshot();
  RunResult r = run({"--private-mail"});
  EXPECT_EQ(r.exitCode, 2);
  Files after = snapshot();
  after.erase("ERRORS.LOG");
  EXPECT_EQ(after, before);
  // Without the option nothing asks for it.
  fs::remove("ERRORS.LOG");
  EXPECT_EQ(run().exitCode, 0);
}

TEST_F(RealBoardTest, OlderLayoutWithUpperCaseNames) {
  BoardPlan plan = dosBoard(
      "BBS",
      {BasePlan{.name = "General",
                .fileName = "GENERAL",
                .messages = {message("Joe", "All", "Hi"), message("Spam King", "All", "Deals"),
                             message("Ann", "Bob", "sale", {"cheap PILLS"})}},
       BasePlan{.name = "Local",
                .fileName = "LOCAL",
                .messages = {message("Spam King", "All", "Skipped")}}});
  writeBoard(dir / "drive" / "BBS", plan);
  linkDrive();
  configure({.boardDirectory = "c:\\bbs\\",
             .actionMode = "auto",
             .users = {"spam king"},
             .words = {"pills"},
             .skips = {"local"}});
  Files expected = snapshot();
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.row(7), "Skipping #2 Local");
  EXPECT_EQ(r.waits, (std::vector<unsigned>{1000, 1000, 10, 10, 1500, 10, 1500, 1000}));
  markDeleted(expected, "drive/BBS/MSGS/GENERAL.HDR", {1, 2});
  EXPECT_EQ(snapshot(), expected);
  EXPECT_EQ(journalPlaces(), (Places{{"GENERAL.HDR", 1}, {"GENERAL.HDR", 2}}));
}

TEST_F(RealBoardTest, ASkipEntryLongerThanItsFieldIsRefusedNotCutToAnotherBase) {
  // Two bases whose file names differ past the tenth letter: cut to 10, the entry SYSOPMAIL12
  // would skip SYSOPMAIL1 and leave SYSOPMAIL12's messages to be deleted.
  BoardPlan plan =
      dosBoard("BBS", {BasePlan{.name = "Sysop Mail",
                                .fileName = "SYSOPMAIL1",
                                .messages = {message("Spam King", "Sysop", "Kept for you")}},
                       BasePlan{.name = "Sysop Mail 12",
                                .fileName = "SYSOPMAIL12",
                                .messages = {message("Spam King", "Sysop", "Keep me")}}});
  writeBoard(dir / "drive" / "BBS", plan);
  linkDrive();
  configure({.boardDirectory = "c:\\bbs\\",
             .actionMode = "auto",
             .users = {"spam king"},
             .skips = {"sysopmail12"}});
  const Files before = snapshot();
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 106);
  EXPECT_EQ(r.diagnostics,
            std::vector<std::string>{
                "postsift: postsift.cfg line 8: \"sysopmail12\" is longer than 10 characters, the "
                "longest base file name a skip entry holds (cut, it could skip another base)"});
  EXPECT_EQ(r.waits, std::vector<unsigned>{1000}) << "the board's reading line came up";
  Files after = snapshot();
  EXPECT_EQ(after.erase("ERRORS.LOG"), 1u);
  EXPECT_EQ(after, before);
  EXPECT_EQ(journalPlaces(), Places{});

  // Ten letters name SYSOPMAIL1 alone: SYSOPMAIL12 is searched.
  configure({.boardDirectory = "c:\\bbs\\",
             .actionMode = "auto",
             .users = {"spam king"},
             .skips = {"sysopmail1"}});
  Files expected = snapshot();
  r = run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.row(7), "Searching #2 Sysop Mail 12 for UNWANTED Messages...");
  markDeleted(expected, "drive/BBS/MSGS/SYSOPMAIL12.HDR", {0});
  EXPECT_EQ(snapshot(), expected);
  EXPECT_EQ(journalPlaces(), (Places{{"SYSOPMAIL12.HDR", 0}}));
}

// Output that is no terminal: the same run, the same changes, and none of the screen's waits.
TEST_F(RealBoardTest, ABatchRunMakesNoScreenWait) {
  BoardPlan plan = dosBoard(
      "BBS", {BasePlan{.name = "General",
                       .fileName = "GENERAL",
                       .messages = {message("Joe", "All", "Hi"), message("Spam King", "All", "x")}},
              BasePlan{.name = "Local", .fileName = "LOCAL", .messages = {}}});
  writeBoard(dir / "drive" / "BBS", plan);
  linkDrive();
  configure({.boardDirectory = "c:\\bbs\\",
             .actionMode = "auto",
             .users = {"spam king"},
             .skips = {"local"}});
  Files expected = snapshot();
  markDeleted(expected, "drive/BBS/MSGS/GENERAL.HDR", {1});
  screenWaits = false;
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.waits, std::vector<unsigned>{});
  EXPECT_EQ(r.row(12), "Search for UNWANTED Messages is Complete...");
  EXPECT_EQ(snapshot(), expected);
}

TEST_F(RealBoardTest, FailuresKeepTheirNumbers) {
  struct Case {
    std::string name;
    std::function<void(const fs::path& board)> damage;
    std::string directory;  // configuration line 1
    int exitCode;
    std::vector<unsigned> waits;
  } cases[] = {
      {"system record one byte short",
       [](const fs::path& board) { fs::resize_file(board / "RENEGADE.DAT", 11391); },
       "C:\\RENEGADE\\",
       100,
       {1000, 1000}},
      {"older-layout record one byte short",
       [](const fs::path& board) {
         fs::remove(board / "RENEGADE.DAT");
         writeBoard(board, BoardPlan{.systemFileName = "RENEGADE.DAT"});
         fs::resize_file(board / "RENEGADE.DAT", 9470);
       },
       "C:\\RENEGADE\\",
       100,
       {1000, 1000}},
      {"no drive link",
       [](const fs::path&) { fs::remove("C:"); },
       "C:\\RENEGADE\\",
       3,
       {1000, 1000}},
      {"directory without its final separator",
       [](const fs::path&) {},
       "C:\\RENEGADE",
       2,
       {1000, 1000}},
      {"a case twin of the system file",
       [](const fs::path& board) { fs::copy_file(board / "RENEGADE.DAT", board / "Renegade.Dat"); },
       "C:\\RENEGADE\\",
       2,
       {1000, 1000}},
      {"no MBASES.DAT",
       [](const fs::path& board) { fs::remove(board / "DATA" / "MBASES.DAT"); },
       "C:\\RENEGADE\\",
       2,
       {1000, 1000}},
      {"no data directory",
       [](const fs::path& board) { fs::rename(board / "DATA", board / "DATA.OLD"); },
       "C:\\RENEGADE\\",
       3,
       {1000, 1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir / "drive");
    fs::remove("C:");
    fs::remove("ERRORS.LOG");
    copyFixture();
    c.damage(board());
    configure({.boardDirectory = c.directory, .actionMode = "auto"});
    const Files before = snapshot();
    RunResult r = run();
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.waits, c.waits);
    EXPECT_EQ(r.row(7).substr(0, 8), "Reading ");
    EXPECT_EQ(r.row(8), "Run-Time ERROR " + std::to_string(c.exitCode) + " Has Occurred");
    Files after = snapshot();
    EXPECT_EQ(after.erase("ERRORS.LOG"), 1u);
    EXPECT_EQ(after, before);
    EXPECT_EQ(journalPlaces(), Places{});
  }
}

}  // namespace
}  // namespace postsift::testing
