// Whole scans of boards written into a temporary directory: what is found, shown, asked and
// deleted, and what stays byte for byte as it was.
#include <gtest/gtest.h>

#include <algorithm>

#include "bbs/layout.h"
#include "board_plan/board_plan.h"
#include "platform/files/files.h"
#include "platform/host/run_process.h"
#include "run/screen_layout.h"
#include "support/scenario.h"
#include "text/normalize.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;
constexpr std::size_t kHeader = layout::header::kSize;
constexpr std::size_t kStatus = layout::header::kStatusOffset;

class ScanTest : public ScenarioTest {
 protected:
  void makeBoard(BoardPlan plan) {
    board = std::move(plan);
    writeBoard(dir / "board", board);
  }
  // The configuration of the board, with the directory filled in.
  void configure(ConfigurationPlan plan) {
    plan.boardDirectory = directoryOf(dir / "board");
    writeConfiguration("postsift.cfg", plan);
  }
  fs::path headers(const std::string& fileName) {
    return dir / "board" / "msgs" / (fileName + ".hdr");
  }
  fs::path text(const std::string& fileName) {
    return dir / "board" / "msgs" / (fileName + ".dat");
  }

  std::vector<int> statuses(const std::string& fileName) {
    return headerStatuses(headers(fileName));
  }

  // Every byte of the base's headers is as the plan wrote it, but the deleted bit of the
  // listed messages.
  void expectOnlyDeletedBits(const std::string& fileName, const std::vector<int>& deleted) {
    auto before = original.at(fileName);
    for (int index : deleted) before[index * kHeader + kStatus] |= 1;
    EXPECT_EQ(readFile(headers(fileName)), before) << fileName;
  }
  void keepOriginals() {
    for (const BasePlan& base : board.bases) {
      if (fs::exists(headers(base.fileName)))
        original[base.fileName] = readFile(headers(base.fileName));
    }
  }

  BoardPlan board;
  std::map<std::string, std::vector<std::uint8_t>> original;
};

BoardPlan oneBase(std::vector<MessagePlan> messages) {
  return BoardPlan{.bases = {BasePlan{
                       .name = "General", .fileName = "GENERAL", .messages = std::move(messages)}}};
}

// ---- names the board stores ----

// What a run says of a name with a zero byte, which every host's own open would take for the
// part before it.
constexpr std::string_view kNoFileReason = "(a zero byte in the name, which names no file)";

// `text` with each '~' made a zero byte.
std::string withZeroBytes(std::string text) {
  std::replace(text.begin(), text.end(), '~', '\0');
  return text;
}

TEST_F(ScanTest, AStoredNameOpensOnlyTheFileItNames) {
  // Each board's first base would have a message deleted in AUTO, were a name opened as the
  // file it seems to name; a base after it is searched as usual.
  const MessagePlan spam = message("Spam King", "All", "Hi");
  const std::vector<std::uint8_t> spamHeader = headerRecord(spam, 1, 6);
  struct Case {
    const char* what;
    std::string fileName;        // of the first base; '~' for a zero byte
    std::string decoy;           // a file of the message folder that holds a spam header
    std::string storedMessages;  // the message directory after the board's own ("" as usual)
    std::string storedData;      // the same for the data directory
    std::string lineOne;         // the same for configuration line 1
    int exitCode;                // 10: the base is passed over, and the search incomplete
    std::string line;  // on standard error, where a zero byte shows as its code; "@" stands for
                       // the message directory
  } cases[] = {
      {"a zero byte ending a base's file name", "USERS.DAT~", "USERS.DAT", "", "", "", 10,
       "postsift: base #1 passed over: cannot open @USERS.DAT\\x00.hdr "},
      {"a zero byte inside a base's file name", "GEN~X", "GEN", "", "", "", 10,
       "postsift: base #1 passed over: cannot open @GEN\\x00X.hdr "},
      // Each directory names a board file before its zero byte: the header file, MBASES.DAT,
      // RENEGADE.DAT. The run ends at the first open through it.
      {"a message directory", "SPAM", "", "GENERAL.hdr~", "", "", 3, "postsift: cannot open "},
      {"a data directory", "SPAM", "", "", "mbases.dat~", "", 3, "postsift: cannot open "},
      {"configuration line 1", "SPAM", "", "", "", "renegade.dat~", 3, "postsift: cannot open "},
      // Names Windows takes for devices: the header file is never opened, on any host.
      {"COM1", "COM1", "", "", "", "", 10,
       "postsift: base #1 passed over: @COM1.hdr: Windows takes \"COM1\" for a device, not a "
       "file"},
      {"a device in lower case with an extension", "nul.txt", "", "", "", "", 10,
       "postsift: base #1 passed over: @nul.txt.hdr: Windows takes \"NUL\" for a device, not a "
       "file"},
      {"a device in a folder, with a blank", "SUB\\Lpt9 ", "", "", "", "", 10,
       "postsift: base #1 passed over: @SUB\\Lpt9 .hdr: Windows takes \"LPT9\" for a device, not "
       "a file"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path root = dir / std::to_string(++n);
    const fs::path msgs = root / "msgs";
    const std::string fileName = withZeroBytes(c.fileName);
    const bool zeroByteName = fileName.find('\0') != std::string::npos;
    BoardPlan plan{.bases = {BasePlan{.name = "First", .fileName = fileName, .messages = {spam}},
                             BasePlan{.name = "Next", .fileName = "GENERAL", .messages = {spam}}}};
    if (!c.storedMessages.empty())
      plan.storedMessageDirectory = directoryOf(msgs) + withZeroBytes(c.storedMessages);
    if (!c.storedData.empty())
      plan.storedDataDirectory = directoryOf(root / "data") + withZeroBytes(c.storedData);
    // The device's header file stands where a POSIX host would find it, never on Windows.
    fs::path deviceFile;
    const bool device = c.exitCode == 10 && c.decoy.empty();
    if (device)
      deviceFile = msgs / (c.fileName == "SUB\\Lpt9 " ? "SUB/Lpt9 .hdr" : c.fileName + ".hdr");
    plan.bases[0].writeHeaders = plan.bases[0].writeText = !zeroByteName && !device;
    writeBoard(root, plan);
#ifndef _WIN32
    if (device) {
      fs::create_directories(deviceFile.parent_path());
      writeFile(deviceFile, spamHeader);
    }
#endif
    if (!c.decoy.empty()) writeFile(msgs / c.decoy, spamHeader);
    writeConfiguration("postsift.cfg",
                       {.boardDirectory = directoryOf(root) + withZeroBytes(c.lineOne),
                        .actionMode = "auto",
                        .users = {"spam king"}});
    fs::remove("ERRORS.LOG");
    RunResult r = run();
    EXPECT_EQ(r.exitCode, c.exitCode);
    if (!c.decoy.empty()) {
      EXPECT_EQ(readFile(msgs / c.decoy), spamHeader) << "the decoy changed";
    }
#ifndef _WIN32
    if (device) {
      EXPECT_EQ(readFile(deviceFile), spamHeader) << "the device's file changed";
    }
#endif
    // The next base is searched, unless the run ended first.
    EXPECT_EQ(headerStatuses(msgs / "GENERAL.hdr"), (std::vector<int>{c.exitCode == 10 ? 1 : 0}));
    EXPECT_TRUE(fs::exists("ERRORS.LOG"));
    // A RENEGADE.DAT that cannot be opened is followed by what to check in line 1.
    const bool hinted = r.diagnostics.size() == 2 &&
                        r.diagnostics[1].starts_with("postsift: Line 1 of postsift.cfg gives") &&
                        r.diagnostics[0].find("renegade.dat") != std::string::npos;
    EXPECT_TRUE(r.diagnostics.size() == 1 || hinted) << ::testing::PrintToString(r.diagnostics);
    if (r.diagnostics.empty()) continue;
    std::string line = c.line;
    if (const std::size_t at = line.find('@'); at != std::string::npos)
      line.replace(at, 1, directoryOf(msgs));
    EXPECT_EQ(r.diagnostics[0].rfind(line, 0), 0u) << r.diagnostics[0];
    if (zeroByteName || c.exitCode != 10) {
      EXPECT_TRUE(r.diagnostics[0].ends_with(kNoFileReason)) << r.diagnostics[0];
    } else {
      EXPECT_EQ(r.diagnostics[0], line);
    }
  }
}

// ---- the walk ----

TEST_F(ScanTest, DeletesWhatIsConfirmedAndChangesNothingElse) {
  auto spammer = message("Spam King", "All", "Hello");
  spammer.status = 128;  // other status bits survive
  makeBoard(oneBase({spammer, message("Joe", "All", "Hi"), message("Spam King", "Sysop", "Again"),
                     message("Ann", "Bob", "sale today", {"no"})}));
  keepOriginals();
  configure({.users = {"spam king"}, .words = {"SALE"}});
  keyboard.keys = {'y', 'n', 'Y'};
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(statuses("GENERAL"), (std::vector<int>{129, 0, 0, 1}));
  expectOnlyDeletedBits("GENERAL", {0, 3});
  EXPECT_EQ(r.row(12), "Search for UNWANTED Messages is Complete...");
  EXPECT_FALSE(fs::exists("ERRORS.LOG"));
}

TEST_F(ScanTest, DryRunShowsWhatAutoWouldDeleteAndChangesNoByte) {
  // The first message hits a user and a word: like a deletion, its report ends its tests.
  makeBoard(oneBase({message("Spam King", "All", "sale"), message("Joe", "All", "Hi"),
                     message("Ann", "Bob", "x", {"big SALE"})}));
  keepOriginals();
  configure({.actionMode = "ask", .users = {"spam king"}, .words = {"SALE"}});
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--dry-run"}, {"-n", "postsift.cfg"}, {"postsift.cfg", "-n"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    RunResult r = run(arguments);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.prompts.empty());  // nothing is asked
    ASSERT_EQ(r.deletionReports.size(), 2u);
    RunResult first, second;
    first.screen = r.deletionReports[0];
    second.screen = r.deletionReports[1];
    EXPECT_EQ(first.row(9), "Unwanted Message #1");
    EXPECT_EQ(first.attr(19, 9), numberColor);
    EXPECT_EQ(first.row(13), "Matched: \"SPAM KING\" in From Field");
    EXPECT_EQ(second.row(9), "Unwanted Message #3");
    EXPECT_EQ(second.row(15), "big SALE");
    EXPECT_EQ(r.row(12), "Search for UNWANTED Messages is Complete...");
    EXPECT_EQ(r.row(13), "") << "the count is part of the totals, below the screen";
    EXPECT_EQ(r.screen.row(), 14);
    expectOnlyDeletedBits("GENERAL", {});
    EXPECT_EQ(r.filesOpenAtEnd, 0);
    EXPECT_FALSE(fs::exists("ERRORS.LOG"));
  }
  // The count's wording follows it; a run that is no dry run counts deletions, and one that asks
  // nothing keeps nothing by an answer.
  configure({.actionMode = "auto", .users = {"joe"}});
  TranscriptCapture transcript;
  sink = &transcript;
  run({"-n"});
  EXPECT_NE(transcript.text.find("1 would have been deleted; nothing was changed.\n"),
            std::string::npos)
      << transcript.text;
  transcript = {};
  run();
  EXPECT_NE(transcript.text.find(
                "Totals: 3 messages searched in 1 base (0 already deleted), 1 deleted.\n"),
            std::string::npos)
      << transcript.text;
  sink = nullptr;
  EXPECT_EQ(statuses("GENERAL"), (std::vector<int>{0, 1, 0}));
}

TEST_F(ScanTest, PathsPastThe79CharactersOfDosAreUsedWhole) {
  // The board's directory and its message directory each near their 80 characters: every file
  // of the run has a path well past 79, and the base is searched all the same.
  const std::string prefix = (dir / "b").string();
  ASSERT_LT(prefix.size(), 60u);
  const fs::path root = prefix + std::string(70 - prefix.size(), 'b');
  BoardPlan plan = oneBase({message("Joe", "All", "Hi"), message("Ann", "Bob", "x", {"big SALE"})});
  plan.messageFolder = std::string(6, 'm');  // stored as 78 characters with its slashes
  writeBoard(root, plan);
  const fs::path hdr = root / plan.messageFolder / "GENERAL.hdr";
  ASSERT_EQ(hdr.string().size(), 89u);
  writeConfiguration(
      "postsift.cfg",
      {.boardDirectory = directoryOf(root), .actionMode = "auto", .words = {"SALE"}});
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.deletionReports.size(), 1u);
  EXPECT_EQ(headerStatuses(hdr), (std::vector<int>{0, 1}));
  EXPECT_EQ(r.row(12), "Search for UNWANTED Messages is Complete...");
  EXPECT_FALSE(fs::exists("ERRORS.LOG"));
}

TEST_F(ScanTest, ABoardDirectoryPast80CharactersIsUsedWholeAndShownAsBefore) {
  // The board's directories are stored short (relative to the current directory); only line 1
  // of the configuration is long, and RENEGADE.DAT lies at its end.
  BoardPlan plan = oneBase({message("Ann", "Bob", "x", {"big SALE"})});
  plan.storedDataDirectory = "data/";
  plan.storedMessageDirectory = "msgs/";
  makeBoard(plan);
  const fs::path deep = dir / std::string(50, 'd') / std::string(50, 'e');
  fs::create_directories(deep);
  fs::rename(dir / "board" / "renegade.dat", deep / "renegade.dat");
  fs::rename(dir / "board" / "data", dir / "data");
  fs::rename(dir / "board" / "msgs", dir / "msgs");
  const std::string line1 = directoryOf(deep);
  ASSERT_GT(line1.size(), 100u);
  writeConfiguration("postsift.cfg",
                     {.boardDirectory = line1, .actionMode = "auto", .words = {"SALE"}});
  std::string readingLine;
  clock.onWait = [&](unsigned) {
    const platform::Screen& screen = currentEnvironmentScreen();
    if (readingLine.empty() && screen.trimmedRow(8).ends_with("RENEGADE.DAT..."))
      readingLine = screen.rowText(7) + screen.trimmedRow(8);
  };
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(fs::exists("ERRORS.LOG"));
  EXPECT_EQ(headerStatuses(dir / "msgs" / "GENERAL.hdr"), (std::vector<int>{1}));
  // The line shows the directory's first 80 characters, as for any directory.
  EXPECT_EQ(readingLine, "Reading " + upcaseText(line1.substr(0, 80)).str() + "RENEGADE.DAT...");
}

TEST_F(ScanTest, BaseLinesAndWaits) {
  BoardPlan plan;
  plan.bases = {
      BasePlan{.name = "|09Local ^Ctalk",
               .fileName = "local",
               .messages = {message("a", "b", "c"), message("a", "b", "c")}},
      BasePlan{.name = "Sysop only", .fileName = "sysop", .messages = {message("a", "b", "c")}},
      BasePlan{.name = "No headers", .fileName = "gone", .writeHeaders = false}};
  makeBoard(plan);
  configure({.words = {"zzz"}, .skips = {"SYSOP"}});
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 0);
  // The missing .hdr leaves its searching line on row 7; base numbers count skipped bases.
  EXPECT_EQ(r.row(7), "Searching #3 No headers for UNWANTED Messages...");
  EXPECT_EQ(r.attr(1, 7), labelColor);
  EXPECT_EQ(r.attr(11, 7), numberColor);
  EXPECT_EQ(r.attr(24, 7), labelColor);
  // reading lines, two headers, the skipped base
  EXPECT_EQ(r.waits, (std::vector<unsigned>{1000, 1000, 10, 10, 1000}));
}

TEST_F(ScanTest, SkippedBaseLineAndProgressLine) {
  BoardPlan plan;
  plan.bases = {BasePlan{.name = "A much longer base name than the next",
                         .fileName = "one",
                         .messages = {message("a", "b", "c")}},
                BasePlan{.name = "Short", .fileName = "Two"}};
  makeBoard(plan);
  configure({.skips = {"two"}});
  int checked = 0;
  clock.onWait = [&](unsigned ms) {
    if (ms == 10) {
      const auto& screen = currentEnvironmentScreen();
      EXPECT_EQ(screen.trimmedRow(9), "Searching Message #1");
      EXPECT_EQ(screen.cell(1, 9).attribute, labelColor);
      EXPECT_EQ(screen.cell(20, 9).attribute, numberColor);
      EXPECT_EQ(screen.column(), 1);
      ++checked;
    }
  };
  RunResult r = run();
  EXPECT_EQ(checked, 1);
  // 45 blanks cover only part of the longer line before it; its tail stays visible.
  const std::string before =
      "Searching #1 A much longer base name than the next for UNWANTED Messages...";
  EXPECT_EQ(r.row(7), "Skipping #2 Short" + std::string(45, ' ') + before.substr(62));
  EXPECT_EQ(r.attr(60, 7), numberColor);
}

TEST_F(ScanTest, DeletedHeaderIsNeverTestedAndItsTextNeverRead) {
  auto gone = message("Spam King", "All", "spam");
  gone.status = 0x11;
  BoardPlan plan = oneBase({gone});
  plan.bases[0].writeText = false;  // opening the .dat would fail
  makeBoard(plan);
  configure({.users = {"SPAM KING"}, .words = {"SPAM"}});
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.waits, (std::vector<unsigned>{1000, 1000, 10}));
}

TEST_F(ScanTest, AMissingTextFileMattersOnlyWhenThereAreWordsToLookFor) {
  BoardPlan plan = oneBase({message("a", "b", "c")});
  plan.bases[0].writeText = false;
  makeBoard(plan);
  configure({});
  EXPECT_EQ(run().exitCode, 0);
  configure({.words = {"x"}});
  EXPECT_EQ(run().exitCode, 2);
}

TEST_F(ScanTest, TextIsCountedAtLengthPlusOneWithTheTestBeforeEachLine) {
  const std::vector<std::string> lines = {std::string(10, 'a'), std::string(20, 'b'),
                                          std::string(30, 'c')};
  struct Case {
    int textSize;
    std::vector<std::string> extra;  // what follows in the file
    int exitCode;
    int deleted;  // with the word on the given line (0: none)
    std::string word;
  } cases[] = {
      {63, {}, 0, 1, "CCC"},         // counts 11, 32, 63: three lines
      {63, {"dddd"}, 0, 0, "DDDD"},  // the fourth line is not read
      {64, {}, 100, 0, "DDDD"},      // a fourth line is read past the end
      {64, {"dddd"}, 0, 1, "DDDD"},  // ...from whatever follows
      {1, {}, 0, 1, "AAAA"},         // one line
      {11, {}, 0, 0, "BBBB"},        // ...and only one
      {0, {}, 0, 0, "AAAA"},         // none at all
  };
  for (const Case& c : cases) {
    auto m = message("a", "b", "subject", lines);
    m.textSize = static_cast<std::uint16_t>(c.textSize);
    auto follower = message("x", "y", "z", c.extra);
    BoardPlan plan = oneBase({m});
    if (!c.extra.empty()) plan.bases[0].messages.push_back(follower);
    makeBoard(plan);
    configure({.actionMode = "auto", .words = {c.word}});
    RunResult r = run();
    EXPECT_EQ(r.exitCode, c.exitCode) << c.textSize << " " << c.word;
    if (c.exitCode == 0) {
      EXPECT_EQ(statuses("GENERAL")[0], c.deleted) << c.textSize << " " << c.word;
    }
  }
}

TEST_F(ScanTest, AnEmptyMessageIsJudgedByNothingButItself) {
  // The board stores a message without text with text size 0 and the pointer of the text
  // stored after it: at the start of the next message's text, or at the end of the .dat.
  const MessagePlan spam = message("x", "y", "hi", {"buy viagra now"});
  const MessagePlan empty = message("a", "b", "empty", {});
  MessagePlan atZero = empty;
  atZero.textPointer = 0;
  MessagePlan spamSubject = empty;
  spamSubject.subject = "viagra!";
  MessagePlan sizeOne = empty;
  sizeOne.textSize = 1;
  MessagePlan sizeOneAtZero = atZero;
  sizeOneAtZero.textSize = 1;
  struct Case {
    const char* what;
    std::vector<MessagePlan> messages;
    bool writeText;
    int exitCode;
    std::vector<int> statuses;
  } cases[] = {
      {"before a message with the word", {empty, spam}, true, 0, {0, 1}},
      {"at the end of the text file", {spam, empty}, true, 0, {1, 0}},
      {"alone, the text file empty", {empty}, true, 0, {0}},
      {"without a text file", {empty}, false, 0, {0}},
      {"with a pointer of 0", {atZero}, true, 0, {0}},
      {"with the word in its subject, at the end", {spam, spamSubject}, true, 0, {1, 1}},
      {"with the word in its subject, no text file", {spamSubject}, false, 0, {1}},
      // A size above 0 asks for bytes the file does not hold.
      {"a size of 1 at the end", {spam, sizeOne}, true, 100, {1, 0}},
      {"a size of 1 at pointer 0", {sizeOneAtZero}, true, 100, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoardPlan plan = oneBase(c.messages);
    plan.bases[0].writeText = c.writeText;
    // A base after it: an empty message never ends the run before it.
    plan.bases.push_back(
        BasePlan{.name = "Later", .fileName = "LATER", .messages = {message("c", "d", "viagra")}});
    makeBoard(plan);
    configure({.actionMode = "auto", .words = {"VIAGRA"}});
    RunResult r = run();
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(statuses("GENERAL"), c.statuses);
    EXPECT_EQ(statuses("LATER"), (std::vector<int>{c.exitCode == 0 ? 1 : 0}));
  }
}

TEST_F(ScanTest, TheLastOfManyShortLinesIsSearched) {
  // The board's own size for 100 lines of 10: 1100 bytes. Counted at length + 2 the scan
  // would stop after line 92.
  std::vector<std::string> lines(100, std::string(10, 'a'));
  lines.back() = "buy spam x";
  makeBoard(oneBase({message("a", "b", "subject", lines)}));
  EXPECT_EQ(readFile(headers("GENERAL"))[layout::header::kTextSizeOffset] +
                256 * readFile(headers("GENERAL"))[layout::header::kTextSizeOffset + 1],
            1100);
  configure({.actionMode = "auto", .words = {"SPAM"}});
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.deletionReports.size(), 1u);
  EXPECT_EQ(r.deletionReports[0].trimmedRow(15), "buy SPAM x");
  EXPECT_EQ(statuses("GENERAL"), (std::vector<int>{1}));
}

TEST_F(ScanTest, EmptyAndShortHeaderFiles) {
  BoardPlan plan = oneBase({});
  makeBoard(plan);
  writeFile(headers("GENERAL"), std::vector<std::uint8_t>(325, 0));
  configure({});
  clock.onWait = [](unsigned) {};
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.waits, (std::vector<unsigned>{1000, 1000}));

  // Two whole headers and a torn tail: two messages are visited.
  makeBoard(oneBase({message("a", "b", "c"), message("Spam", "b", "c")}));
  auto bytes = readFile(headers("GENERAL"));
  bytes.resize(bytes.size() + 100, 0xEE);
  writeFile(headers("GENERAL"), bytes);
  configure({.actionMode = "auto", .users = {"spam"}});
  r = run();
  EXPECT_EQ(r.waits, (std::vector<unsigned>{1000, 1000, 10, 10, 1500}));
  EXPECT_EQ(readFile(headers("GENERAL")).size(), 2 * kHeader + 100);
}

// ---- the reports ----

TEST_F(ScanTest, ConfirmationReportOfAnAddresseeHit) {
  auto m = message("|04Bad ^Aguy", "Joe |14Smith", "|02Hello there");
  makeBoard(oneBase({message("x", "y", "z"), m}));
  configure({.fieldMode = "to", .users = {"joe |14smith"}});
  keyboard.keys = {'n'};
  RunResult r = run();
  ASSERT_EQ(r.prompts.size(), 1u);
  RunResult shown;
  shown.screen = r.prompts[0];
  EXPECT_EQ(shown.row(9), "Found Message #2");
  EXPECT_EQ(shown.row(10), "To     : JOE SMITH");
  EXPECT_EQ(shown.row(11), "From   : BAD GUY");
  EXPECT_EQ(shown.row(12), "Subject: Hello there");
  EXPECT_EQ(shown.row(13), "Matched: \"JOE SMITH\" in To Field");
  EXPECT_EQ(shown.row(14), "");
  EXPECT_EQ(shown.row(15), "Delete Message #2 (Y/N) ?");
  EXPECT_EQ(shown.screen.column(), 26);
  EXPECT_EQ(shown.screen.row(), 15);
  struct Colour {
    int column, row;
    std::uint8_t attribute;
  } colours[] = {
      {1, 9, labelColor},   {16, 9, numberColor},  {1, 10, labelColor},   {10, 10, blinkHitColor},
      {10, 11, valueColor}, {10, 12, valueColor},  {1, 13, labelColor},   {10, 13, labelColor},
      {11, 13, valueColor}, {20, 13, labelColor},  {21, 13, labelColor},  {17, 15, labelColor},
      {19, 15, labelColor}, {20, 15, numberColor}, {22, 15, numberColor}, {23, 15, labelColor}};
  for (const Colour& c : colours)
    EXPECT_EQ(shown.attr(c.column, c.row), c.attribute) << c.column << "," << c.row;
  // Kept: the work area is clear again and the run completes; row 11 got its 85 blanks.
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(statuses("GENERAL"), (std::vector<int>{0, 0}));
}

TEST_F(ScanTest, DeletionReportOfABothSidesHit) {
  makeBoard(oneBase({message("Spam King", "spam king", "hi")}));
  configure({.actionMode = "Auto", .users = {"nobody", "Spam King"}});
  RunResult r = run();
  ASSERT_EQ(r.deletionReports.size(), 1u);
  RunResult shown;
  shown.screen = r.deletionReports[0];
  EXPECT_EQ(shown.row(9), "Deleting Message #1");
  EXPECT_EQ(shown.attr(19, 9), numberColor);
  EXPECT_EQ(shown.attr(10, 10), hitColor);
  EXPECT_EQ(shown.attr(10, 11), hitColor);
  EXPECT_EQ(shown.row(13), "Matched: \"SPAM KING\" in To Field");
  EXPECT_EQ(shown.row(14), "Matched: \"SPAM KING\" in From Field");
  EXPECT_EQ(shown.row(15), "");
  EXPECT_EQ(r.waits, (std::vector<unsigned>{1000, 1000, 10, 1500}));
  EXPECT_EQ(statuses("GENERAL"), (std::vector<int>{1}));
}

TEST_F(ScanTest, FirstMatchingUserIsReportedOnlyForItsOwnSides) {
  makeBoard(oneBase({message("Alice", "Bob", "s")}));
  configure({.users = {"ALICE", "BOB"}});
  keyboard.keys = {'x'};
  RunResult r = run();
  ASSERT_EQ(r.prompts.size(), 1u);
  RunResult shown;
  shown.screen = r.prompts[0];
  EXPECT_EQ(shown.row(13), "Matched: \"ALICE\" in From Field");
  EXPECT_EQ(shown.row(15), "Delete Message #1 (Y/N) ?");
  EXPECT_EQ(shown.attr(10, 10), valueColor);
  EXPECT_EQ(shown.attr(10, 11), hitColor);
}

TEST_F(ScanTest, TextHitWithItsOverprint) {
  makeBoard(oneBase({message("a", "b", "nothing", {"first line", "Buy |12cheap spam now"})}));
  configure({.words = {"SPAM"}});
  keyboard.keys = {'y'};
  RunResult r = run();
  ASSERT_EQ(r.prompts.size(), 1u);
  ASSERT_EQ(r.deletionReports.size(), 1u);
  RunResult asked, deleting;
  asked.screen = r.prompts[0];
  deleting.screen = r.deletionReports[0];
  EXPECT_EQ(asked.row(13), "Matched: \"SPAM\" in the Following Line of Message Text:");
  EXPECT_EQ(asked.row(14), "");
  // Found at 15 in the stored line, colour code counted; shown without the code, the
  // overprint on the word.
  EXPECT_EQ(asked.row(15), "Buy cheap SPAM now");
  EXPECT_EQ(asked.attr(1, 15), plainColor);
  EXPECT_EQ(asked.attr(10, 15), plainColor);
  EXPECT_EQ(asked.attr(11, 15), textHitColor);
  EXPECT_EQ(asked.attr(14, 15), textHitColor);
  EXPECT_EQ(asked.attr(15, 15), plainColor);
  EXPECT_EQ(asked.row(17), "Delete Message #1 (Y/N) ?");
  EXPECT_EQ(deleting.row(15), "Buy cheap SPAM now");
  EXPECT_EQ(deleting.attr(1, 15), labelColor);
  EXPECT_EQ(deleting.attr(11, 15), hitColor);
  EXPECT_EQ(deleting.row(16), "");
  EXPECT_EQ(statuses("GENERAL"), (std::vector<int>{1}));
  EXPECT_EQ(r.exitCode, 0);
}

TEST_F(ScanTest, SubjectHitAfterColourCodes) {
  makeBoard(
      oneBase({message("a", "b", "|04buy now", {"x"}), message("a", "b", "buy now", {"now"})}));
  configure({.actionMode = "auto", .words = {"NOW"}});
  const std::vector<platform::Screen> shown = run().deletionReports;
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].trimmedRow(12), "Subject: buy NOW");  // position 8 of the stored subject
  EXPECT_EQ(shown[0].cell(13, 12).attribute, valueColor);
  EXPECT_EQ(shown[0].cell(14, 12).attribute, hitColor);
  EXPECT_EQ(shown[0].cell(16, 12).attribute, hitColor);
  EXPECT_EQ(shown[0].trimmedRow(13), "Matched: \"NOW\" in Subject Field");
  // The subject wins over the same word in the line.
  EXPECT_EQ(shown[1].trimmedRow(12), "Subject: buy NOW");
  EXPECT_EQ(shown[1].cell(13, 12).attribute, valueColor);
  EXPECT_EQ(shown[1].cell(14, 12).attribute, hitColor);
  EXPECT_EQ(shown[1].trimmedRow(13), "Matched: \"NOW\" in Subject Field");
}

TEST_F(ScanTest, TheOverprintStandsOnTheWordAsShownOrIsLeftOut) {
  struct Case {
    std::string stored, word;
    std::string shown;  // the row as shown after the overprint
    int hitColumn;      // in the shown text, 1-based; 0: no overprint
  } cases[] = {
      {"eat at the |12casino|07 later.", "CASINO", "eat at the CASINO later.", 12},
      {"^Beat ||123^^at the casino", "CASINO", "eat 23at the CASINO", 14},
      // Only across a code, or inside one: the line alone.
      {"ca|12sino", "CA|12SINO", "casino", 0},
      {"|12x", "12", "x", 0},
      // Inside a code first, then shown as such.
      {"|12 apples, 12 pears", "12", " apples, 12 pears", 10},
  };
  for (const Case& c : cases) {
    for (bool inSubject : {false, true}) {
      SCOPED_TRACE(c.stored + (inSubject ? " in the subject" : " in the line"));
      makeBoard(oneBase(
          {inSubject ? message("a", "b", c.stored, {"x"}) : message("a", "b", "s", {c.stored})}));
      configure({.actionMode = "auto", .words = {c.word}});
      const std::vector<platform::Screen> reports = run().deletionReports;
      ASSERT_EQ(reports.size(), 1u);
      const platform::Screen& s = reports[0];
      const int row = inSubject ? 12 : 15;
      const int offset = inSubject ? 9 : 0;
      EXPECT_EQ(s.trimmedRow(row), (inSubject ? "Subject: " : "") + c.shown);
      const std::uint8_t text = inSubject ? valueColor : labelColor;
      for (int i = 1; i <= static_cast<int>(c.shown.size()); ++i) {
        const bool hit = c.hitColumn != 0 && i >= c.hitColumn &&
                         i < c.hitColumn + static_cast<int>(c.word.size());
        EXPECT_EQ(s.cell(offset + i, row).attribute, hit ? hitColor : text) << i;
      }
    }
  }
}

TEST_F(ScanTest, TheOverprintOnALineThatRunsOnStaysOnItsWord) {
  // The word at stored position 75 is shown at 72 (a code before it); the 100-character line
  // runs on into row 16, and the rows below the report follow it.
  std::string stored = "|12" + std::string(71, 'x') + "spam" + std::string(22, 'y');
  makeBoard(oneBase({message("a", "b", "s", {stored})}));
  configure({.words = {"SPAM"}});
  keyboard.keys = {'n'};
  RunResult r = run();
  ASSERT_EQ(r.prompts.size(), 1u);
  const platform::Screen& s = r.prompts[0];
  EXPECT_EQ(s.rowText(15), std::string(71, 'x') + "SPAM" + std::string(5, 'y'));
  EXPECT_EQ(s.trimmedRow(16), std::string(17, 'y'));
  EXPECT_EQ(s.cell(72, 15).attribute, textHitColor);
  EXPECT_EQ(s.cell(76, 15).attribute, plainColor);
  EXPECT_EQ(s.trimmedRow(17), "");
  EXPECT_EQ(s.trimmedRow(18), "Delete Message #1 (Y/N) ?");
}

TEST_F(ScanTest, WordOrderAndTextOrderDecideTheOneWordReport) {
  // 'SPAM' comes first in the list and is in the first line: a text hit, not the subject hit.
  makeBoard(oneBase({message("a", "b", "BIG SALE", {"spam here", "sale"})}));
  configure({.actionMode = "auto", .words = {"SPAM", "SALE"}});
  const std::vector<platform::Screen> reports = run().deletionReports;
  ASSERT_EQ(reports.size(), 1u);
  const platform::Screen& shown = reports[0];
  EXPECT_EQ(shown.trimmedRow(13), "Matched: \"SPAM\" in the Following Line of Message Text:");
  EXPECT_EQ(shown.trimmedRow(15), "SPAM here");
}

TEST_F(ScanTest, WithWholeWordsOnlyAWholeOccurrenceTakesPartInTheOrderOfTheReport) {
  // The subject wins over the line, and a word earlier in the list over a later one, only where
  // it stands as a whole word; a later line is searched when no earlier one holds one.
  makeBoard(
      oneBase({message("a", "b", "Sussex", {"more sex"}), message("a", "b", "Essex spam", {"x"}),
               message("a", "b", "Hi", {"Wessex", "Middlesex", "sex here"})}));
  configure({.actionMode = "auto", .words = {"SEX", "SPAM"}});
  const struct {
    bool whole;
    std::vector<std::string> matched;  // row 13 of each report
    std::vector<std::string> shown;    // row 12 (subject hit) or 15 (text hit)
  } cases[] = {
      {false,
       {"Matched: \"SEX\" in Subject Field", "Matched: \"SEX\" in Subject Field",
        "Matched: \"SEX\" in the Following Line of Message Text:"},
       {"Subject: SusSEX", "Subject: EsSEX spam", "WesSEX"}},
      {true,
       {"Matched: \"SEX\" in the Following Line of Message Text:",
        "Matched: \"SPAM\" in Subject Field",
        "Matched: \"SEX\" in the Following Line of Message Text:"},
       {"more SEX", "Subject: Essex SPAM", "SEX here"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.whole ? "--whole-words" : "without the option");
    makeBoard(board);
    const std::vector<platform::Screen> reports =
        run(c.whole ? std::vector<std::string>{"--whole-words"} : std::vector<std::string>{})
            .deletionReports;
    ASSERT_EQ(reports.size(), 3u);
    for (std::size_t i = 0; i < reports.size(); ++i) {
      EXPECT_EQ(reports[i].trimmedRow(13), c.matched[i]) << i;
      const bool inSubject = c.shown[i].starts_with("Subject: ");
      EXPECT_EQ(reports[i].trimmedRow(inSubject ? 12 : 15), c.shown[i]) << i;
    }
    EXPECT_EQ(statuses("GENERAL"), (std::vector<int>{1, 1, 1}));
  }
}

TEST_F(ScanTest, KeysTypedAheadOfAPromptAreNoAnswerOnATerminalButPipedOnesAre) {
  // A y typed during the first wait and one typed again during each deletion's wait; at the
  // prompts, after they are shown: y, n, ESC.
  struct Case {
    bool onTerminal;
    std::vector<int> statuses;
    std::size_t dropped;
  } cases[] = {{true, {1, 0, 0}, 2}, {false, {1, 1, 1}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.onTerminal ? "terminal" : "piped");
    makeBoard(
        oneBase({message("Spam", "a", "1"), message("Spam", "a", "2"), message("Spam", "a", "3")}));
    configure({.users = {"SPAM"}});
    keyboard = {};
    keyboard.onTerminal = c.onTerminal;
    bool first = true;
    clock.onWait = [&](unsigned ms) {
      if ((ms == 1000 && first) || ms == 1500) keyboard.keys.push_back('y');
      if (ms == 1000) first = false;
    };
    const std::vector<int> answers = {'y', 'n', 27};
    std::size_t prompt = 0;
    keyboard.beforeKey = [&] {
      if (prompt < answers.size()) keyboard.keys.push_back(answers[prompt++]);
    };
    RunResult r = run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(statuses("GENERAL"), c.statuses);
    EXPECT_EQ(keyboard.dropped.size(), c.dropped);
  }
  clock.onWait = nullptr;
}

TEST_F(ScanTest, KeptUserHitGoesOnToTheWordTest) {
  makeBoard(oneBase({message("Spammer", "All", "spam")}));
  configure({.users = {"SPAMMER"}, .words = {"SPAM"}});
  keyboard.keys = {' ', 'y'};
  std::vector<std::string> prompts;
  for (const platform::Screen& prompt : run().prompts) prompts.push_back(prompt.trimmedRow(13));
  EXPECT_EQ(prompts, (std::vector<std::string>{"Matched: \"SPAMMER\" in From Field",
                                               "Matched: \"SPAM\" in Subject Field"}));
  EXPECT_EQ(statuses("GENERAL"), (std::vector<int>{1}));
}

TEST_F(ScanTest, EscapeEndsTheRunWithEveryFileClosed) {
  makeBoard(oneBase({message("a", "b", "c", {"bad words"}), message("Spam", "b", "c")}));
  configure({.users = {"SPAM"}, .words = {"BAD"}});
  int openAtPrompt = 0;
  keyboard.beforeKey = [&] { openAtPrompt = platform::openFileCount(); };
  keyboard.keys = {27};
  RunResult r = run();
  EXPECT_EQ(openAtPrompt, 4);  // MBASES.DAT, the .hdr, the .dat and DELETED.LOG
  EXPECT_EQ(r.filesOpenAtEnd, 0);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.row(9), "Found Message #1");  // the report stays
  EXPECT_EQ(r.row(12), "Subject: c");
  EXPECT_EQ(platform::fileOpenMode, 2);
  EXPECT_FALSE(fs::exists("ERRORS.LOG"));
  EXPECT_EQ(statuses("GENERAL"), (std::vector<int>{0, 0}));

  // The end of piped input stops the run as ESC does, but nobody chose to leave the rest.
  keyboard.keys = {};
  EXPECT_EQ(run().exitCode, 10);
  EXPECT_EQ(statuses("GENERAL"), (std::vector<int>{0, 0}));
}

// ---- damaged and large files ----

TEST_F(ScanTest, MoreThan32767HeadersAreAllVisited) {
  std::vector<MessagePlan> many(32770, message("a", "b", "c", {}));
  many.back() = message("Spam", "b", "c", {});
  makeBoard(oneBase(many));
  configure({.actionMode = "auto", .users = {"SPAM"}});
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(statuses("GENERAL").back(), 1);
  EXPECT_EQ(std::count(r.waits.begin(), r.waits.end(), 10u), 32770);
}

}  // namespace
}  // namespace postsift::testing
