// What a configuration file must say before a run may touch the board: the files that are
// refused (and how), the ones that mean what they say, and reads of it that fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>

#include "bbs/layout.h"
#include "board_plan/board_plan.h"
#include "platform/core/host_words.h"
#include "platform/files/files.h"
#include "run/configuration.h"
#include "support/error_log.h"
#include "support/scenario.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;

// Defined ahead of the tables below, which are built from it during static initialization; within
// one source file that runs in order of definition, so moving this under them would let them read
// an unbuilt string.
const std::string oe = "\xC3\xB6";  // ö in UTF-8; 0x94 in code page 437

// One base of messages that each listed entry of the accepted files hits once, and some that
// nothing should hit.
BoardPlan sampleBoard() {
  // The position in this vector is the number a test expects in its list of deleted messages, so a
  // new message belongs at the end; one put in between would shift the expected numbers of the
  // accepted cases.
  std::vector<MessagePlan> messages;
  for (const char* user : {"User One", "User Two", "User Three", "User Four", "User Five"})
    messages.push_back(message(user, "All", "hi"));
  // Replaces the message sent by User Two with one sent to User Two. A both-ways search still
  // finds number 1, while a TO search finds it and not number 0, whose User One is a sender.
  messages[1] = message("All", "User Two", "hi");  // an addressee
  for (const char* line : {"alpha", "some bravo here", "CHARLIE", "x", "echo"})
    messages.push_back(message("a", "b", "hi", {"first line", line}));
  // Takes the place of the filler body "x", so that number 8 can be found only through its
  // subject, where 5, 6, 7 and 9 are found through the second line of their bodies.
  messages[8] = message("a", "b", "delta in the subject");
  messages.push_back(message("J\x94rg", "b", "hi"));                // 10
  messages.push_back(message("a", "b", "hi", {"box \xC3\xB6 x"}));  // 11: "├╢" in code page 437
  messages.push_back(message("a", "b", "hi", {"x \x94 y"}));        // 12: "ö" in code page 437
  messages.push_back(message("Nobody", "Somebody", "hi", {"plain"}));
  // The 0x94 and the 24 letters make 25 characters, the longest word a search holds. The accepted
  // case utf8WordOfItsFullLength finds this message with the same word written in 26 bytes of
  // UTF-8.
  messages.push_back(message("a", "b", "hi", {"x \x94" + std::string(24, 'w') + " y"}));  // 14
  return BoardPlan{
      .bases = {BasePlan{.name = "General", .fileName = "GENERAL", .messages = messages}}};
}

// Gives each test a fresh sample board and a byte copy of its files, against which a run that must
// not touch the board is checked.
class ConfigurationRulesTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    // Comes after the base class's set-up and before the copy is taken: the loop below can record
    // only files that already exist.
    writeBoard(dir / "board", sampleBoard());
    for (const auto& entry : fs::recursive_directory_iterator(dir / "board"))
      if (entry.is_regular_file()) board[entry.path()] = readFile(entry.path());
  }

  std::string directoryLine() const { return (dir / "board").string() + "/"; }

  // Compares the files recorded at set-up with what is on disk now. A file added to the board
  // since then is not noticed, and a test that lets a run delete messages must put the board back
  // before calling this.
  void expectBoardUnchanged() {
    for (const auto& [path, bytes] : board) EXPECT_EQ(readFile(path), bytes) << path;
  }

  // Reads the statuses from the base's header file and returns the positions, from 0, of those
  // with bit 0 set. The order is ascending, so the expected lists must be ascending too.
  std::vector<int> deletedMessages() {
    std::vector<int> deleted;
    const std::vector<int> statuses = headerStatuses(dir / "board" / "msgs" / "GENERAL.hdr");
    for (std::size_t i = 0; i < statuses.size(); ++i)
      if (statuses[i] & 1) deleted.push_back(static_cast<int>(i));
    return deleted;
  }

  // Filled once in SetUp, keyed by full path; a test can also write it back to undo what a run
  // deleted.
  std::map<fs::path, std::vector<std::uint8_t>> board;
};

// ---- refused ----

struct Refused {
  const char* name;
  std::vector<std::string> lines;  // after the directory line
  std::string shown{};             // on the screen, after "postsift.cfg line "
  std::string reported{};          // on standard error, if it differs
  // The first argument doubles as the name the file is written under and the name expected in the
  // messages; with no arguments both are postsift.cfg.
  std::vector<std::string> arguments{};
  // Refused once the list of bases is read: after the board's reading line and its wait.
  bool afterBaseList = false;
};

const std::vector<Refused> kRefused = {
    {"misspeltField", {"BTOH", "ask", "0"}, "2: \"BTOH\" is not a field mode (TO, FROM or BOTH)"},
    {"fieldPastItsCapacity",
     {"fromage", "ask", "0"},
     "2: \"fromage\" is not a field mode (TO, FROM or BOTH)"},
    {"emptyField", {"", "ask", "0"}, "2: \"\" is not a field mode (TO, FROM or BOTH)"},
    {"blanksOnlyField", {"  \t", "ask", "0"}, "2: \"\" is not a field mode (TO, FROM or BOTH)"},
    {"blankInsideField",
     {"bo th", "ask", "0"},
     "2: \"bo th\" is not a field mode (TO, FROM or BOTH)"},
    {"noFieldLine", {}, "2: the file ends before its field mode (TO, FROM or BOTH)"},
    {"misspeltAction", {"both", "ASKK", "0"}, "3: \"ASKK\" is not an action mode (ASK or AUTO)"},
    {"emptyAction", {"both", "", "0"}, "3: \"\" is not an action mode (ASK or AUTO)"},
    {"noActionLine", {"both"}, "3: the file ends before its action mode (ASK or AUTO)"},
    {"controlByteInAction",
     {"both", "ask\x01", "0"},
     "3: \"ask\\x01\" is not an action mode (ASK or AUTO)"},
    {"longValueIsCut",
     {"both", std::string(50, 'a'), "0"},
     "3: \"" + std::string(40, 'a') + "...\" is not an action mode (ASK or AUTO)"},
    {"utf8Value",
     {"fr" + oe + "m", "ask", "0"},
     "2: \"fr\x94m\" is not a field mode (TO, FROM or BOTH)",
     "2: \"fr" + oe + "m\" is not a field mode (TO, FROM or BOTH)"},
    {"userCountInWords",
     {"both", "ask", "one"},
     "4: \"one\" is not a number of user names (0 to 255)"},
    {"wordCountWithALetter",
     {"both", "ask", "0", "2x"},
     "5: \"2x\" is not a number of words (0 to 255)"},
    {"negativeSkipCount",
     {"both", "ask", "0", "0", "-1"},
     "6: \"-1\" is not a number of bases to skip (0 to 255)"},
    {"countAbove255",
     {"both", "ask", "256"},
     "4: \"256\" is not a number of user names (0 to 255)"},
    {"countThatOnceWrappedTo3",
     {"both", "ask", "0", "259", "a", "b", "c"},
     "5: \"259\" is not a number of words (0 to 255)"},
    {"fileEndsInsideUsers",
     {"both", "ask", "3", "a", "b"},
     "4: the file ends inside the list of user names: 3 promised, 2 found"},
    {"fileEndsInsideSkips",
     {"both", "ask", "0", "1", "w", "2", "sysop"},
     "7: the file ends inside the list of bases to skip: 2 promised, 1 found"},
    {"emptyUserName",
     {"both", "auto", "2", "joe", "", "0", "0"},
     "6: the user name is empty (it would match every message without one)"},
    {"userNameLongerThanAHeaderHolds",
     {"both", "auto", "2", std::string(36, 'n'), std::string(37, 'n'), "0", "0"},
     "6: \"" + std::string(37, 'n') +
         "\" is longer than 36 characters, the longest name a message header holds (it could "
         "never match)"},
    {"utf8UserNameCountedInCharacters",
     {"both", "auto", "1", "J" + oe + std::string(35, 'r'), "0", "0"},
     "5: \"J\x94" + std::string(35, 'r') +
         "\" is longer than 36 characters, the longest name a message header holds (it could "
         "never match)",
     "5: \"J" + oe + std::string(35, 'r') +
         "\" is longer than 36 characters, the longest name a message header holds (it could "
         "never match)"},
    // Cut to its field, a word would find more than was written and a skip entry could name
    // another base; the length is that of the stored characters, trailing blanks included.
    {"wordLongerThanItsField",
     {"both", "auto", "0", "2", std::string(25, 'w'), std::string(26, 'w'), "0"},
     "7: \"" + std::string(26, 'w') +
         "\" is longer than 25 characters, the longest word a search " +
         "holds (cut, it would find more than was written)"},
    {"wordWithATrailingBlankPastItsField",
     {"both", "auto", "0", "1", std::string(25, 'w') + " ", "0"},
     "6: \"" + std::string(25, 'w') + " \" is longer than 25 characters, the longest word a " +
         "search holds (cut, it would find more than was written)"},
    {"utf8WordCountedInCharacters",
     {"both", "auto", "0", "1", oe + std::string(25, 'w'), "0"},
     "6: \"\x94" + std::string(25, 'w') + "\" is longer than 25 characters, the longest word a " +
         "search holds (cut, it would find more than was written)",
     "6: \"" + oe + std::string(25, 'w') + "\" is longer than 25 characters, the longest word a " +
         "search holds (cut, it would find more than was written)"},
    {"skipEntryLongerThanItsField",
     {"both", "auto", "0", "0", "2", "general", "SYSOPMAIL12"},
     "8: \"SYSOPMAIL12\" is longer than 10 characters, the longest base file name a skip entry "
     "holds (cut, it could skip another base)"},
    {"skipEntryWithATrailingBlankPastItsField",
     {"both", "auto", "0", "0", "1", "SYSOPMAIL1 "},
     "7: \"SYSOPMAIL1 \" is longer than 10 characters, the longest base file name a skip entry "
     "holds (cut, it could skip another base)"},
    {"skipEntryNamingNoBase",
     {"both", "auto", "0", "0", "2", "general", "SYSOPP"},
     "8: \"SYSOPP\" names no message base (skip list)",
     "",
     {},
     true},
    {"skipEntryWithABlank",
     {"both", "auto", "0", "0", "1", "general "},
     "7: \"general \" names no message base (skip list)",
     "",
     {},
     true},
    {"fileNameAsGiven",
     {"both", "ASKK", "0"},
     "3: \"ASKK\" is not an action mode (ASK or AUTO)",
     "",
     {"my.cfg"}},
};

// GoogleTest finds this by argument type when it prints a parameter; without it a failing case
// would be shown as the raw bytes of the struct.
void PrintTo(const Refused& c, std::ostream* out) {
  *out << c.name;
}

class RefusedTest : public ConfigurationRulesTest, public ::testing::WithParamInterface<Refused> {};

// Runs one case and compares the places where the refusal shows: exit code, standard error,
// screen, transcript and error log. The waits then tell how far the run came, and the board must
// be as it was.
TEST_P(RefusedTest, EndsWith106BeforeTheBoardIsOpenedAndSaysWhereAndWhat) {
  const Refused& c = GetParam();
  const std::string name = c.arguments.empty() ? "postsift.cfg" : c.arguments[0];
  std::vector<std::string> lines = {directoryLine()};
  lines.insert(lines.end(), c.lines.begin(), c.lines.end());
  writeFile(name, configText(lines));

  TranscriptCapture transcript;
  // The sink keeps a pointer to this local, so the capture has to be declared before the run and
  // stay in scope while its text is compared.
  sink = &transcript;
  RunResult r = run(c.arguments);
  EXPECT_EQ(r.exitCode, 106);
  // The screen text is in code page 437, one byte to a character, so its size is also the number
  // of columns it takes. The text for standard error may be longer in bytes, as ö takes two in
  // UTF-8.
  const std::string shown = name + " line " + c.shown;
  const std::string reported =
      "postsift: " + name + " line " + (c.reported.empty() ? c.shown : c.reported);
  EXPECT_NE(std::find(r.diagnostics.begin(), r.diagnostics.end(), reported), r.diagnostics.end())
      << ::testing::PrintToString(r.diagnostics);
  // In the work area, wrapped where it is long, and the exit handler's entry below it.
  const int rows = static_cast<int>(shown.size() + 79) / 80;
  // The rows are rounded up: 80 characters give (80 + 79) / 80 = 1 and 81 give 2. Joining whole
  // rows without a separator restores a message wrapped at column 80, and the blanks that fill the
  // last row are cut before the comparison.
  std::string onScreen;
  for (int row = 9; row < 9 + rows; ++row) onScreen += r.screen.rowText(row);
  EXPECT_EQ(onScreen.substr(0, onScreen.find_last_not_of(' ') + 1), shown);
  EXPECT_EQ(r.row(9 + rows), "");
  // The batch transcript shows code page 437 in UTF-8 again.
  if (rows == 1) {
    // Skips the 10 characters of "postsift: ", which standard error has and the transcript line
    // does not. Longer messages are left out because this looks for the text in one piece.
    EXPECT_NE(transcript.text.find(reported.substr(10) + "\n"), std::string::npos)
        << transcript.text;
  }
  // The rows below move down with the length of the message: for one row the date is expected on
  // row 11, for two on row 12.
  EXPECT_EQ(r.row(10 + rows), "Date : 3/7/1999");
  EXPECT_EQ(r.row(11 + rows), "Run-Time ERROR 106 Has Occurred");
  EXPECT_EQ(r.row(12 + rows), "I/O ERROR :Bad Numeric Format");
  EXPECT_EQ(maskedAddress(errorLogText()), errorEntry(106, "I/O ERROR :Bad Numeric Format"));
  // One wait means the run ended before the board's reading line. A skip entry that names no base
  // can be told only from the list of bases, so those cases have the second wait as well.
  const std::vector<unsigned> waits =
      c.afterBaseList ? std::vector<unsigned>{1000, 1000} : std::vector<unsigned>{1000};
  EXPECT_EQ(r.waits, waits) << "the board's reading line came up";
  EXPECT_EQ(r.filesOpenAtEnd, 0);
  expectBoardUnchanged();
}

// The case's name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Files, RefusedTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- accepted ----

struct Accepted {
  const char* name;
  std::string prefix;              // before the directory line
  std::vector<std::string> lines;  // after it
  std::vector<int> deleted;        // the sample board's messages, from 0
  // How many times the run must ask before deleting; 0 fits the AUTO cases and an ASK case that
  // finds nothing.
  int prompts = 0;
  // For standard error: a word on a line that looks saved in Windows' ANSI.
  std::vector<std::string> said = {};
};

// The count stands first, so the whole vector can be spliced into a file as a finished list; a
// case that writes the count differently takes the entries from begin() + 1. The mixed case shows
// that names are compared without regard to it.
const std::vector<std::string> kFiveUsers = {"5",          "User One",  "user two",
                                             "USER THREE", "User Four", "User Five"};
// The entries find messages 5 to 9 in this order, with DELTA found in the subject of number 8.
const std::vector<std::string> kFiveWords = {"5", "alpha", "Bravo", "charlie", "DELTA", "echo"};

// Appends the parts in order, so a file can be written as modes, then lists with their counts,
// then single lines.
std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const std::vector<Accepted> kAccepted = {
    {"fiveUsersAndFiveWords",
     "",
     joined({{"both", "auto"}, kFiveUsers, kFiveWords, {"0"}}),
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"blanksAroundModesAndCounts",
     "",
     joined({{" both ", "\tauto  "},
             {" 5\t"},
             {kFiveUsers.begin() + 1, kFiveUsers.end()},
             {"5 "},
             {kFiveWords.begin() + 1, kFiveWords.end()},
             {" +0 "}}),
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"askWithATrailingBlankAsks", "", {"From", "ask ", "1", "user one", "0", "0"}, {0}, 1},
    {"toComparesOnlyAddressees", "", {"to ", "auto", "2", "user one", "user two"}, {1}},
    {"byteOrderMark", "\xEF\xBB\xBF", {"both", "auto", "1", "User One"}, {0}},
    {"utf8File", "", {"both", "auto", "1", "J" + oe + "rg", "1", "\xE2\x94\x9C"}, {10, 11}},
    // Its word is box-drawing characters in code page 437 (a UTF-8 lead byte always is one).
    {"codePage437File",
     "",
     {"both", "auto", "1", "J\x94rg", "1", "\xC3\xB6"},
     {10, 11},
     0,
     {"postsift: postsift.cfg line 7: \"\xE2\x94\x9C\xE2\x95\xA2\" has box-drawing characters "
      "where letters may be meant: the file looks saved in Windows' ANSI, which is read as code "
      "page 437. Save it as UTF-8."}},
    {"countsCutOffByTheEnd", "", {"both", "ask"}, {}},
    {"emptyCountsAndAnEmptyWord", "", {"both", "auto", "", "1", "", ""}, {}},
    // 25 characters in 26 bytes of UTF-8 are a word of its full length.
    {"utf8WordOfItsFullLength", "", {"both", "auto", "0", "1", oe + std::string(24, 'w')}, {14}},
};

void PrintTo(const Accepted& c, std::ostream* out) {
  *out << c.name;
}

class AcceptedTest : public ConfigurationRulesTest,
                     public ::testing::WithParamInterface<Accepted> {};

// Runs one accepted file against the sample board and checks its meaning through its effect: which
// messages are deleted, how often the run asked, and that nothing unexpected was reported.
TEST_P(AcceptedTest, MeansWhatItSays) {
  const Accepted& c = GetParam();
  std::vector<std::string> lines = {directoryLine()};
  lines.insert(lines.end(), c.lines.begin(), c.lines.end());
  writeFile("postsift.cfg", c.prefix + configText(lines));
  // Adds a y each time the hook is called, so a case that asks gets its answer without the test
  // having to know beforehand how many keys are needed.
  keyboard.beforeKey = [this] { keyboard.keys.push_back('y'); };
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.row(12), "Search for UNWANTED Messages is Complete...");
  EXPECT_EQ(deletedMessages(), c.deleted);
  EXPECT_EQ(r.prompts.size(), static_cast<std::size_t>(c.prompts));
  EXPECT_FALSE(fs::exists("ERRORS.LOG"));
  // Compares the whole of standard error, so a warning in a case that expects none fails the test
  // too.
  EXPECT_EQ(r.diagnostics, c.said);
}

INSTANTIATE_TEST_SUITE_P(Files, AcceptedTest, ::testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- too large ----

const std::string kTooLarge =
    ": the file goes on past 1048576 bytes, more than any configuration holds (3 lines, then 3 "
    "counts, each followed by up to 255 entries)";

// What to check in line 1 after RENEGADE.DAT could not be opened, in each host's words: a
// separator as the line writes paths (else the host's), and the link for the drive only where
// drives are found through links.
TEST_F(ConfigurationRulesTest, TheHintOnLineOneSpeaksEachHostsWords) {
  const std::string link =
      "the folder postsift runs from needs a link named D: to the drive's folder (ln -s "
      "/srv/dos/d D:, as the README explains)";
  struct Case {
    std::string line;
    std::string onLinux, onWindows;  // after "... as "LINE": "
  } cases[] = {
      {"D:\\BBS", "end it with its separator (D:\\BBS\\); " + link + ".",
       "end it with its separator (D:\\BBS\\)."},
      {"d:\\BBS\\", link + ".", "check that the board's RENEGADE.DAT is in that folder."},
      {"bbs", "end it with its separator (bbs/).", "end it with its separator (bbs\\)."},
      {"sub\\bbs", "end it with its separator (sub\\bbs\\).",
       "end it with its separator (sub\\bbs\\)."},
      {"/srv/bbs/ ", "take away the blank at its end, which is part of the path.",
       "take away the blank at its end, which is part of the path."},
      {"/srv/bbs\t",
       "end it with its separator (/srv/bbs/); take away the blank at its end, which is "
       "part of the path.",
       "end it with its separator (/srv/bbs/); take away the blank at its end, which is part of "
       "the path."},
      {"", "check that the board's RENEGADE.DAT is in that folder.",
       "check that the board's RENEGADE.DAT is in that folder."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    writeFile("postsift.cfg", configText({c.line, "both", "auto", "0", "0", "0"}));
    fs::remove("renegade.dat");
    RunResult r = run();
    // Only failure is required, not a certain code. The run is needed even so: the hint takes no
    // path, so it speaks of the line the last run read.
    EXPECT_NE(r.exitCode, 0);
    const std::string start = "Line 1 of postsift.cfg gives the board's folder as \"" +
                              safeText(TextOrigin::kCp437, c.line) + "\": ";
    EXPECT_EQ(boardDirectoryHint(platform::kPosixWords).text(), start + c.onLinux);
    EXPECT_EQ(boardDirectoryHint(platform::kWindowsWords).text(), start + c.onWindows);
  }
}

TEST_F(ConfigurationRulesTest, AFileLargerThanAnyConfigurationIsRefusedAtOnce) {
  // A valid configuration whose blank lines after its lists make it 1 MiB exactly is used; a
  // byte more is refused, and so is a file that never ends: reading stops at the limit.
  const std::string valid =
      configText(joined({{directoryLine(), "both", "auto"}, kFiveUsers, {"0", "0"}}));
  // Equal to the 1048576 named in the message above; the two have to be changed together.
  const std::size_t limit = 1024 * 1024;
  // Fills up with exactly the missing bytes, so this file ends on the limit and the next one a
  // single byte past it.
  writeFile("full.cfg", valid + std::string(limit - valid.size(), '\n'));
  writeFile("over.cfg", valid + std::string(limit + 1 - valid.size(), '\n'));
  {
    RunResult r = run({"full.cfg"});
    EXPECT_EQ(r.exitCode, 0);
    // The file lists the five users and no words, so only the first five messages go.
    EXPECT_EQ(deletedMessages(), (std::vector<int>{0, 1, 2, 3, 4}));
  }
  std::vector<std::string> names = {"over.cfg"};
#ifndef _WIN32
  // A device that delivers bytes without end: a reader that wanted the whole file before measuring
  // it would not come back.
  names.push_back("/dev/zero");
#endif
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // The log is compared as a whole further down, so an entry left by the previous name would
    // make it differ.
    fs::remove("ERRORS.LOG");
    // The accepted run above deleted five messages; the board is written anew so that it equals
    // the copy from set-up again.
    writeBoard(dir / "board", sampleBoard());
    TranscriptCapture transcript;
    sink = &transcript;
    const auto start = std::chrono::steady_clock::now();
    RunResult r = run({name});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // The capture ends with this pass of the loop, so the sink must not go on pointing at it. Its
    // text can still be read below.
    sink = nullptr;
    EXPECT_EQ(r.exitCode, 106);
    const std::string message = name + kTooLarge;
    EXPECT_NE(std::find(r.diagnostics.begin(), r.diagnostics.end(), "postsift: " + message),
              r.diagnostics.end())
        << ::testing::PrintToString(r.diagnostics);
    // In the work area, on two rows, and in the transcript as shown.
    const std::string onScreen = r.screen.rowText(9) + r.screen.rowText(10);
    EXPECT_EQ(onScreen.substr(0, onScreen.find_last_not_of(' ') + 1), message);
    // The message is over 140 characters long and wraps at column 80, so the transcript is
    // searched for each of the two parts by itself.
    EXPECT_NE(transcript.text.find(message.substr(0, 80)), std::string::npos) << transcript.text;
    EXPECT_NE(transcript.text.find(message.substr(80)), std::string::npos) << transcript.text;
    EXPECT_EQ(r.row(13), "Run-Time ERROR 106 Has Occurred");
    EXPECT_EQ(maskedAddress(errorLogText()), errorEntry(106, "I/O ERROR :Bad Numeric Format"));
    EXPECT_EQ(r.waits, std::vector<unsigned>{1000});
    EXPECT_EQ(r.filesOpenAtEnd, 0);
    expectBoardUnchanged();
  }
}

// ---- failing reads ----

TEST_F(ConfigurationRulesTest, AReadThatFailsAnywhereEndsWithItsErrorAndDeletesNothing) {
  const std::vector<std::string> lines =
      joined({{directoryLine(), "both", "auto"}, kFiveUsers, kFiveWords, {"0"}});
  writeFile("postsift.cfg", configText(lines));
  // The open, the reads (the last one finds the end), the close: the host calls up to the
  // first close.
  ASSERT_EQ(run().exitCode, 0);
  const std::vector<std::string>& calls = fileOperations();
  // Turns the position of the first close into a number counted from 1, as the failure below takes
  // it. With an open, two reads and a close, the close is at index 3 and is operation 4. It is
  // worked out before further runs are made.
  const long lastOperation = std::find(calls.begin(), calls.end(), "close") - calls.begin() + 1;
  ASSERT_GE(lastOperation, 4);
  // The run that counted the calls was a real one and deleted messages, so the files are put back
  // from the copy before any comparison.
  for (const auto& [path, bytes] : board) writeFile(path, bytes);
  // Each cause must come back as the exit code and as the number in the error log, so three
  // different ones show that it is passed on and not replaced.
  for (const platform::IoStatus cause : {5, 6, 100}) {
    // Starts after the open, which is operation 1, and takes in the close: an error there must
    // stop the run as well, though the text has been read by then.
    for (long k = 2; k <= lastOperation; ++k) {
      SCOPED_TRACE("operation " + std::to_string(k) + ", cause " + std::to_string(cause));
      // The search below would also be satisfied by an entry from an earlier pass.
      fs::remove("ERRORS.LOG");
      RunResult r = run({}, {.operation = k, .cause = cause});
      EXPECT_EQ(r.exitCode, cause);
      EXPECT_NE(
          errorLogText().find("Run-Time ERROR " + std::to_string(cause) + " Has Occurred\r\n"),
          std::string::npos);
      EXPECT_EQ(r.waits, std::vector<unsigned>{1000});
      expectBoardUnchanged();
    }
  }
  // Past the close the configuration was whole: the board's reading line comes up.
  RunResult r = run({}, {.operation = lastOperation + 1, .cause = 5});
  EXPECT_EQ(r.exitCode, 5);
  // The second wait shows that the failure now fell after the configuration was accepted, which
  // confirms that the loop above ended at the right call.
  EXPECT_EQ(r.waits, (std::vector<unsigned>{1000, 1000}));
  expectBoardUnchanged();
  // With no failure injected the same file and board work in full, so the unchanged board above
  // was due to the errors and not to a configuration that finds nothing.
  EXPECT_EQ(run().exitCode, 0);
  EXPECT_EQ(deletedMessages(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

#ifndef _WIN32  // /proc is a POSIX host's
// Uses a real failing read in place of an injected one, to show that the error reaches the exit
// code and is not taken for the end of the file.
TEST_F(ConfigurationRulesTest, AFileWhoseReadsFailOnTheDiskIsNoEmptyFile) {
  // Reading /proc/self/mem at its start fails with an I/O error (nothing is mapped there).
  const int fd = ::open("/proc/self/mem", O_RDONLY);
  char byte;
  // The order matters: pread is tried only on an open descriptor, and errno is looked at straight
  // after it, before the close below could change it.
  const bool failsToRead = fd >= 0 && ::pread(fd, &byte, 1, 0) < 0 && errno == EIO;
  if (fd >= 0) ::close(fd);
  // Skips where the host does not fail in this way, since the run would then prove nothing about
  // read errors.
  if (!failsToRead) GTEST_SKIP() << "no /proc/self/mem that fails to read";
  RunResult r = run({"/proc/self/mem"});
  EXPECT_EQ(r.exitCode, 100);
  EXPECT_EQ(maskedAddress(errorLogText()),
            errorEntry(100, "I/O ERROR :Disk Read Error, Read Past EOF On Typed File"));
  // A single wait: the run ended before the board's reading line.
  EXPECT_EQ(r.waits, std::vector<unsigned>{1000});
}
#endif

}  // namespace
}  // namespace postsift::testing
