// The review at leisure: a dry run's list of hits, and --delete of what the sysop left on it,
// against a board that may have moved on meanwhile; every deletion journalled first, so that
// --undelete sets it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include "bbs/layout.h"
#include "bbs/records.h"
#include "board_plan/board_plan.h"
#include "journal/deletion_log.h"
#include "platform/console/console.h"
#include "platform/console/transcript.h"
#include "platform/core/break_flag.h"
#include "support/journal.h"
#include "support/scenario.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;
constexpr std::size_t kHeader = layout::header::kSize;
constexpr std::size_t kStatus = layout::header::kStatusOffset;
constexpr std::size_t kSubject = layout::header::kSubjectOffset;

const std::string kDryRun = "1999-03-07 03:00:12.000 pid 0 dry run";

class ReviewTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    MessagePlan own = message("Joe", "All", "CASINO\tnight", {"x"});
    own.status = 0x80;  // a bit of the board's own
    board.bases = {
        BasePlan{
            .name = "General",
            .fileName = "GENERAL",
            .messages = {message("Ann", "All", "hello"), own, message("Spam King", "All", "deals"),
                         message("Bob", "Ann", "lunch", {"the casino is closed"}),
                         message("Eve", "All", "casino royale")}},
        BasePlan{.name = "Local",
                 .fileName = "LOCAL",
                 .messages = {message("Carl", "All", "casino"), message("Dee", "All", "ok")}},
    };
    writeBoard(dir / "board", board);
    writeConfiguration("postsift.cfg", {.boardDirectory = directoryOf(dir / "board"),
                                        .actionMode = "ask",
                                        .users = {"spam king"},
                                        .words = {"casino"}});
  }
  fs::path header(const std::string& base) const {
    return dir / "board" / "msgs" / (base + ".hdr");
  }
  std::vector<std::uint8_t> headers(const std::string& base) const {
    return readFile(header(base));
  }
  static std::string text(const fs::path& file) {
    const auto bytes = readFile(file);
    return std::string(bytes.begin(), bytes.end());
  }
  // The list's lines, each with its CR LF.
  static std::vector<std::string> listLines(const fs::path& file = "hits.txt") {
    std::vector<std::string> lines;
    const std::string all = text(file);
    for (std::size_t at = 0; at < all.size();) {
      const std::size_t end = all.find("\r\n", at);
      lines.push_back(all.substr(at, end == std::string::npos ? end : end + 2 - at));
      at = end == std::string::npos ? all.size() : end + 2;
    }
    return lines;
  }
  static std::vector<std::string> outputLines(const RunResult& r) {
    std::vector<std::string> lines;
    std::string_view rest = r.standardOutput;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      lines.emplace_back(rest.substr(0, end));
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return lines;
  }
  // What an output line shows of `e`, as the list line gives it.
  static std::string shownOf(const DeletionEntry& e) {
    return "base #" + std::to_string(e.baseNumber) + " " + escapeField(e.baseName) + " message #" +
           std::to_string(e.messageNumber) + " (From " + escapeField(e.from) + ", Subject \"" +
           escapeField(e.subject) + "\")";
  }
  RunResult listHits() {
    RunResult r = run({"--dry-run", "--hits", "hits.txt"});
    EXPECT_EQ(r.exitCode, 0);
    return r;
  }

  BoardPlan board;
};

TEST_F(ReviewTest, ADryRunListsEachHitAsAJournalLineOfItsOwnRun) {
  TranscriptCapture plain;
  sink = &plain;
  ASSERT_EQ(run({"--dry-run"}).exitCode, 0);
  TranscriptCapture listing;
  sink = &listing;
  const auto general = headers("GENERAL");
  ASSERT_EQ(run({"--dry-run", "--hits", "hits.txt"}).exitCode, 0);
  EXPECT_EQ(headers("GENERAL"), general);
  EXPECT_FALSE(fs::exists(kDeletionLogName));
  // The transcript is the dry run's, but for the count of the list in its totals.
  std::string expected = plain.text;
  const std::string totals = "5 would have been deleted; nothing was changed.";
  ASSERT_NE(expected.find(totals), std::string::npos) << expected;
  expected.replace(expected.find(totals), totals.size(),
                   "5 would have been deleted; 5 hits listed in hits.txt; nothing was changed.");
  EXPECT_EQ(listing.text, expected);

  // The lines a deleting run would journal, in the order found, but for their run.
  const std::vector<DeletionEntry> hits = journalEntries("hits.txt");
  sink = nullptr;
  writeConfiguration("postsift.cfg", {.boardDirectory = directoryOf(dir / "board"),
                                      .actionMode = "auto",
                                      .users = {"spam king"},
                                      .words = {"casino"}});
  ASSERT_EQ(run().exitCode, 0);
  std::vector<DeletionEntry> journalled = journalEntries();
  ASSERT_EQ(hits.size(), 5u);
  ASSERT_EQ(journalled.size(), hits.size());
  for (std::size_t i = 0; i < hits.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(hits[i].run, kDryRun);
    EXPECT_TRUE(hits[i].isHit());
    journalled[i].run = kDryRun;
    EXPECT_EQ(hits[i], journalled[i]);
    // Of the record as judged: the scan since changed its status byte alone.
    const auto file = readFile(hits[i].hostPath);
    EXPECT_EQ(hits[i].check,
              recordCheck(std::span(file).subspan(
                  static_cast<std::size_t>(hits[i].recordIndex) * kHeader, kHeader)));
  }
  EXPECT_EQ(hits[0].recordIndex, 1u);
  EXPECT_EQ(hits[0].why, "\"CASINO\" in Subject Field");
}

// The screen as a display gets it: each frame presented.
class FrameCapture : public platform::ConsoleSink {
 public:
  std::vector<platform::Screen> frames;
  void present(const platform::Screen& screen) override { frames.push_back(screen); }
  void finish(const platform::Screen&) override {}
};

// A dry run that makes a list makes no waits, watched or not: its screen is shown at most once a
// display frame, and keeps the last hit in sight below the progress line. Without a list a dry
// run keeps the screen's pace.
TEST_F(ReviewTest, ADryRunWithAListMakesNoWaitsAndShowsAtMostAFrameEachSeventeenMilliseconds) {
  constexpr int kHeaders = 3000;
  BasePlan general{.name = "General", .fileName = "GENERAL"};
  for (int i = 0; i < kHeaders; ++i) {
    general.messages.push_back(i % 500 == 7     ? message("Spam King", "All", "deals")
                               : i % 500 == 250 ? message("Ann", "All", "hi", {"a casino here"})
                                                : message("Ann", "All", "hello"));
  }
  board.bases = {general, BasePlan{.name = "Local", .fileName = "LOCAL"}};
  writeBoard(dir / "board", board);
  writeConfiguration("postsift.cfg", {.boardDirectory = directoryOf(dir / "board"),
                                      .users = {"spam king"},
                                      .words = {"casino"},
                                      .skips = {"LOCAL"}});
  constexpr unsigned kHits = 2 * kHeaders / 500;
  const auto count = [](const std::vector<unsigned>& waits, unsigned length) {
    return std::count(waits.begin(), waits.end(), length);
  };

  FrameCapture paced;
  sink = &paced;
  RunResult plain = run({"--dry-run"});
  ASSERT_EQ(plain.exitCode, 0);
  EXPECT_EQ(count(plain.waits, 10), kHeaders);
  EXPECT_EQ(count(plain.waits, 1500), kHits);
  EXPECT_EQ(count(plain.waits, 1000), 3);  // the two reading lines and the base skipped
  EXPECT_EQ(paced.frames.size(), plain.waits.size());

  // Each look at the clock a millisecond later than the one before.
  clock.steadyStep = 1;
  FrameCapture framed;
  sink = &framed;
  RunResult listing = run({"--dry-run", "--hits", "hits.txt"});
  ASSERT_EQ(listing.exitCode, 0);
  EXPECT_EQ(listing.waits, std::vector<unsigned>{});
  EXPECT_EQ(listLines().size(), kHits);
  // A look at each place the paced run waits: the first shown at once, then one frame every
  // 17 looks.
  const std::size_t looks = plain.waits.size();
  EXPECT_EQ(framed.frames.size(),
            1 + (looks - 1) / static_cast<std::size_t>(platform::kFrameMilliseconds));
  EXPECT_TRUE(listing.screen == plain.screen) << "the same screen at the end";

  // A frame between hits: the progress line, and below it the last hit, whole.
  bool userHitSeen = false;
  bool textHitSeen = false;
  for (const platform::Screen& frame : framed.frames) {
    if (!frame.trimmedRow(9).starts_with("Searching Message #")) continue;
    if (frame.trimmedRow(11) == "From   : SPAM KING") {
      userHitSeen = true;
      EXPECT_EQ(frame.trimmedRow(10), "To     : ALL");
      EXPECT_EQ(frame.trimmedRow(12), "Subject: deals");
      EXPECT_EQ(frame.trimmedRow(13), "Matched: \"SPAM KING\" in From Field");
    }
    if (frame.trimmedRow(15) == "a CASINO here") {  // the word written over the line
      textHitSeen = true;
      EXPECT_EQ(frame.trimmedRow(13), "Matched: \"CASINO\" in the Following Line of Message Text:");
    }
  }
  EXPECT_TRUE(userHitSeen);
  EXPECT_TRUE(textHitSeen);
}

// A list is only ever made new: one there already is left as it is, and the run reads nothing.
TEST_F(ReviewTest, AListThatIsThereAlreadyIsRefusedBeforeAnythingIsRead) {
  writeFile("hits.txt", "mine\r\n");
  // A configuration that would be refused (106) is never read.
  writeFile("postsift.cfg", configText({directoryOf(dir / "board"), "both", "askk", "0"}));
  RunResult r = run({"--dry-run", "--hits", "hits.txt"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.diagnostics,
            std::vector<std::string>{"postsift: hits.txt is there already, and a list of hits is "
                                     "only ever made new; nothing was searched. Name a file that "
                                     "is not there."});
  EXPECT_EQ(text("hits.txt"), "mine\r\n");
  EXPECT_FALSE(fs::exists("ERRORS.LOG"));
#ifndef _WIN32
  // Nor over a link, even one that leads nowhere, nor in another letter case.
  fs::create_symlink(dir / "nowhere", "link.txt");
  EXPECT_EQ(run({"--dry-run", "--hits", "link.txt"}).exitCode, 2);
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_EQ(run({"--dry-run", "--hits", "HITS.TXT"}).exitCode, 2);
  EXPECT_EQ(text("hits.txt"), "mine\r\n");
#endif
  // A list that cannot be made ends the run as a file that cannot be opened does.
  RunResult elsewhere = run({"--dry-run", "--hits", "no/such/folder/hits.txt"});
  EXPECT_EQ(elsewhere.exitCode, 3);
  ASSERT_FALSE(elsewhere.diagnostics.empty());
  EXPECT_TRUE(
      elsewhere.diagnostics.back().starts_with("postsift: cannot create no/such/folder/hits.txt: "))
      << elsewhere.diagnostics.back();
}

// After a write that fails or a break, the list holds the whole lines written so far, and the
// transcript's last line says that it is incomplete.
TEST_F(ReviewTest, AnEndBeforeTheCompletionLeavesWholeLinesAndSaysSo) {
  TranscriptCapture transcript;
  sink = &transcript;
  listHits();
  const std::vector<std::string> all = listLines();
  ASSERT_EQ(all.size(), 5u);
  const std::vector<std::string> calls = fileOperations();
  // The third line's write.
  long third = 0;
  for (long i = 0, writes = 0; i < static_cast<long>(calls.size()) && third == 0; ++i)
    if (calls[static_cast<std::size_t>(i)] == "write" && ++writes == 3) third = i + 1;
  ASSERT_GT(third, 0);

  fs::remove("hits.txt");
  transcript.text.clear();
  // A full disk takes half of it.
  RunResult full = run({"--dry-run", "--hits", "hits.txt"}, {.operation = third, .cause = 101});
  EXPECT_EQ(full.exitCode, 101);
  EXPECT_EQ(listLines(), std::vector<std::string>(all.begin(), all.begin() + 2));
  EXPECT_TRUE(transcript.text.ends_with(
      "Dry run totals so far: 4 messages searched in 1 base (0 already deleted), 2 would have "
      "been deleted; 2 hits listed in hits.txt, an incomplete list; nothing was changed.\n"
      "End of run: error 101; the list of hits hits.txt is incomplete.\n"))
      << transcript.text;
  ASSERT_FALSE(full.diagnostics.empty());
  EXPECT_TRUE(full.diagnostics.back().starts_with("postsift: cannot write hits.txt: "))
      << full.diagnostics.back();

  fs::remove("hits.txt");
  fs::remove("ERRORS.LOG");
  transcript.text.clear();
  RunResult broken = run({"--dry-run", "--hits", "hits.txt"},
                         {.operation = third, .beforeOperation = [] { platform::requestBreak(); }});
  EXPECT_EQ(broken.exitCode, 255);
  const std::vector<std::string> kept = listLines();
  EXPECT_EQ(kept,
            std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(kept.size())));
  EXPECT_NE(transcript.text.find(std::to_string(kept.size()) +
                                 " hits listed in hits.txt, an incomplete list"),
            std::string::npos)
      << transcript.text;
  EXPECT_TRUE(transcript.text.ends_with(
      platform::transcriptEndLine(255, "", "the list of hits hits.txt is incomplete")))
      << transcript.text;
}

// What the sysop left on the list is deleted where the record is still the one listed; a base
// the board packed since, a record edited since, and a line of DELETED.LOG are left alone.
TEST_F(ReviewTest, DeleteTakesWhatIsLeftOnTheListWhereTheBoardHasNotMovedOn) {
  listHits();
  std::vector<std::string> lines = listLines();
  ASSERT_EQ(lines.size(), 5u);     // GENERAL #2, #3, #4, #5 and LOCAL #1
  lines.erase(lines.begin() + 1);  // #3 is kept
  std::string kept;
  for (const std::string& line : lines) kept += line;
  writeFile("hits.txt", kept);

  auto general = headers("GENERAL");
  general[1 * kHeader + kStatus] |= 0x40;       // the board marks #2 in a bit of its own
  general[3 * kHeader + kSubject + 2] ^= 0x20;  // and a sysop edits #4's subject
  writeFile(header("GENERAL"), general);
  // LOCAL is packed: its first message is gone.
  writeBaseFiles(dir / "board" / "msgs", "LOCAL.hdr", "LOCAL.dat", {message("Dee", "All", "ok")});
  const auto local = headers("LOCAL");

  RunResult r = run({"--delete", "hits.txt"});
  EXPECT_EQ(r.exitCode, 10);
  EXPECT_EQ(outputLines(r),
            (std::vector<std::string>{
                "hits.txt line 1: base #1 General message #2 (From JOE, Subject "
                "\"CASINO\\tnight\"): deleted",
                "hits.txt line 2: base #1 General message #4 (From BOB, Subject \"lunch\"): "
                "changed since it was listed (packed or edited), left alone",
                "hits.txt line 3: base #1 General message #5 (From EVE, Subject \"casino "
                "royale\"): deleted",
                "hits.txt line 4: base #2 Local message #1 (From CARL, Subject \"casino\"): "
                "changed since it was listed (packed or edited), left alone",
                "Delete: 4 lines, 2 deleted, 0 already deleted, 2 not deleted.",
                "To set them back: postsift --undelete --run \"1999-03-07 03:00:12.000 pid 0\""}));
  // The bit alone, the board's own bits kept; every other byte as it was.
  auto expected = general;
  expected[1 * kHeader + kStatus] |= 1;
  expected[4 * kHeader + kStatus] |= 1;
  EXPECT_EQ(headers("GENERAL"), expected);
  EXPECT_EQ(headerStatuses(header("GENERAL")), (std::vector<int>{0, 0xC1, 0, 0, 1}));
  EXPECT_EQ(headers("LOCAL"), local);
  EXPECT_FALSE(fs::exists("ERRORS.LOG"));
  // Each deletion journalled, under the run of the --delete, with the list line's fields.
  const std::vector<DeletionEntry> journalled = journalEntries();
  ASSERT_EQ(journalled.size(), 2u);
  EXPECT_EQ(journalled[0].run, "1999-03-07 03:00:12.000 pid 0");
  EXPECT_EQ(journalled[0].recordIndex, 1u);
  EXPECT_EQ(journalled[1].recordIndex, 4u);
  DeletionEntry listed = journalEntries("hits.txt")[0];
  listed.run = journalled[0].run;
  EXPECT_EQ(journalled[0], listed);

  // DELETED.LOG is no list: given to --delete, it deletes nothing again once set back.
  RunResult back = run({"--undelete"});
  EXPECT_EQ(back.exitCode, 0) << back.standardOutput;
  EXPECT_EQ(headers("GENERAL"), general);
  RunResult again = run({"--delete", kDeletionLogName});
  EXPECT_EQ(again.exitCode, 10);
  EXPECT_EQ(outputLines(again).at(0),
            "DELETED.LOG line 1: base #1 General message #2 (From JOE, Subject "
            "\"CASINO\\tnight\"): not a line of a hits list, left alone");
  // The undelete's own lines are its record of what it set back: never acted on.
  EXPECT_TRUE(outputLines(again).at(2).ends_with("): a line of an undelete, left alone"))
      << again.standardOutput;
  EXPECT_EQ(outputLines(again).at(4),
            "Delete: 4 lines, 0 deleted, 0 already deleted, 2 not deleted, 2 lines of an undelete "
            "left alone.");
  EXPECT_EQ(headers("GENERAL"), general);
  EXPECT_EQ(journalEntries().size(), 4u);
}

TEST_F(ReviewTest, ADryRunOfTheDeletionSaysWhatItWouldAndWritesNothing) {
  listHits();
  const auto general = headers("GENERAL");
  RunResult r = run({"--delete", "--dry-run", "hits.txt"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.standardOutput.find("hits.txt line 1: base #1 General message #2 (From JOE, Subject "
                                  "\"CASINO\\tnight\"): would be deleted\n"),
            std::string::npos)
      << r.standardOutput;
  EXPECT_TRUE(
      r.standardOutput.ends_with("Delete (dry run): 5 lines, 5 would be deleted, 0 "
                                 "already deleted, 0 not deleted; nothing was changed.\n"))
      << r.standardOutput;
  EXPECT_EQ(headers("GENERAL"), general);
  EXPECT_FALSE(fs::exists(kDeletionLogName));
}

// A list edited by hand: the same reader as the undelete's, and any line that may have been
// cut short is not taken.
TEST_F(ReviewTest, AListCutByHandRefusesJustThoseLines) {
  listHits();
  const std::vector<std::string> lines = listLines();
  const auto general = headers("GENERAL");
  const auto local = headers("LOCAL");
  std::string lfOnly;
  for (const std::string& line : lines) lfOnly += line.substr(0, line.size() - 2) + "\n";
  std::string utf16 = "\xFF\xFE";
  for (char c : lines[0]) utf16 += std::string{c, '\0'};
  const struct {
    const char* name;
    std::string list;
    int exitCode;
    std::vector<int> general;  // the statuses afterwards
    std::string output;        // found in the output
    std::string error;         // the first line of standard error, or empty
  } cases[] = {
      {"LF only, a byte order mark and blank lines",
       "\xEF\xBB\xBF" + lfOnly + "\n \n",
       0,
       {0, 0x81, 1, 1, 1},
       "Delete: 5 lines, 5 deleted, 0 already deleted, 0 not deleted.\n",
       ""},
      {"a line cut short",
       lines[0] + lines[1].substr(0, 60) + "\r\n" + lines[2],
       10,
       {0, 0x81, 0, 1, 0},
       "hits.txt line 2: line not understood (4 fields, not 13)\n",
       ""},
      {"the last line without its line end",
       lines[0] + lines[1].substr(0, lines[1].size() - 2),
       10,
       {0, 0x81, 0, 0, 0},
       "): line not understood (the list ends inside it, without its line end)\n",
       ""},
      {"UTF-16",
       utf16,
       10,
       {0, 0x80, 0, 0, 0},
       "",
       "postsift: hits.txt is UTF-16 text (Notepad's \"Unicode\"); nothing was deleted. Save it as "
       "UTF-8 or ANSI and run again."},
      {"empty", "", 0, {0, 0x80, 0, 0, 0}, "hits.txt lists no hits; nothing to delete.\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(header("GENERAL"), general);
    writeFile(header("LOCAL"), local);
    writeFile("hits.txt", c.list);
    RunResult r = run({"--delete", "hits.txt"});
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(headerStatuses(header("GENERAL")), c.general);
    EXPECT_NE(r.standardOutput.find(c.output), std::string::npos) << r.standardOutput;
    EXPECT_EQ(r.diagnostics.empty() ? "" : r.diagnostics[0], c.error);
  }
}

// Before any bit is set, the lines of its deletions are in DELETED.LOG and on the disk: a
// journal that cannot take them leaves every message as it was.
TEST_F(ReviewTest, NoDeletionIsMadeWithoutItsLineInDeletedLog) {
  listHits();
  const auto general = headers("GENERAL");
  const auto local = headers("LOCAL");
  ASSERT_EQ(run({"--delete", "--dry-run", "hits.txt"}).exitCode, 0);
  const std::vector<std::string> calls = fileOperations();
  ASSERT_EQ(std::count(calls.begin(), calls.end(), "write"), 0);
  ASSERT_EQ(run({"--delete", "hits.txt"}).exitCode, 0);
  const std::vector<std::string> deleting = fileOperations();
  // The first write is the journal's, in one piece for every line, before any header's.
  const long journalWrite =
      std::find(deleting.begin(), deleting.end(), "write") - deleting.begin() + 1;
  EXPECT_EQ(std::count(deleting.begin(), deleting.end(), "write"), 1 + 5);
  fs::remove(kDeletionLogName);
  writeFile(header("GENERAL"), general);
  writeFile(header("LOCAL"), local);
  RunResult r = run({"--delete", "hits.txt"}, {.operation = journalWrite, .cause = 101});
  EXPECT_EQ(r.exitCode, 101);
  EXPECT_EQ(headers("GENERAL"), general);
  EXPECT_EQ(text(kDeletionLogName), "") << "the part written is cut back";
  EXPECT_EQ(outputLines(r).at(0),
            "hits.txt line 1: base #1 General message #2 (From JOE, Subject \"CASINO\\tnight\"): "
            "not deleted: its DELETED.LOG line could not be written (" +
                std::string(std::strerror(EIO)) + ")");
  EXPECT_EQ(outputLines(r).at(5),
            "Delete so far: 5 lines, 0 deleted, 0 already deleted, 5 not deleted.");
  ASSERT_FALSE(r.diagnostics.empty());
  EXPECT_TRUE(r.diagnostics.back().starts_with("postsift: cannot write DELETED.LOG: "))
      << r.diagnostics.back();
  EXPECT_FALSE(fs::exists("ERRORS.LOG"));
}

// A list line is taken for what it shows: where the record its index and check name holds
// another From, To or Subject, or stands at another message number, or in no base of that
// number and name, the sysop reviewed another message than the one the line would delete.
// What a line deleted is journalled as the record and its base are, the header file by the
// board's own path, whatever the line's fields 10 and 11 say.
TEST_F(ReviewTest, AListLineIsTakenOnlyWhereTheRecordHoldsWhatItShows) {
  listHits();
  const std::vector<DeletionEntry> hits = journalEntries("hits.txt");
  ASSERT_EQ(hits.size(), 5u);
  const DeletionEntry joe = hits[0];   // GENERAL #2, From JOE
  const DeletionEntry carl = hits[4];  // LOCAL #1, From CARL
  const auto general = headers("GENERAL");
  const auto edited = [&](const std::function<void(DeletionEntry&)>& edit) {
    DeletionEntry e = joe;
    edit(e);
    return e;
  };
  const struct {
    const char* name;
    DeletionEntry line;
  } cases[] = {
      {"From", edited([](DeletionEntry& e) { e.from = "CAROL"; })},
      {"To", edited([](DeletionEntry& e) { e.to = "SYSOP"; })},
      {"Subject", edited([](DeletionEntry& e) { e.subject = "Re: watches"; })},
      {"message number", edited([](DeletionEntry& e) { e.messageNumber = 3; })},
      {"base number", edited([](DeletionEntry& e) { e.baseNumber = 2; })},
      {"base name", edited([](DeletionEntry& e) { e.baseName = "For Sale"; })},
      // What a sysop read as CARL's message in Local, with the index and check of JOE's.
      {"another message's fields", edited([&](DeletionEntry& e) {
         e.baseNumber = carl.baseNumber;
         e.baseName = carl.baseName;
         e.messageNumber = carl.messageNumber;
         e.from = carl.from;
         e.to = carl.to;
         e.subject = carl.subject;
       })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(kDeletionLogName);
    writeFile("hits.txt", formatDeletionLine(c.line));
    for (const bool dryRun : {true, false}) {
      RunResult r = run(dryRun ? std::vector<std::string>{"--delete", "--dry-run", "hits.txt"}
                               : std::vector<std::string>{"--delete", "hits.txt"});
      EXPECT_EQ(r.exitCode, 10);
      EXPECT_EQ(outputLines(r).at(0), "hits.txt line 1: " + shownOf(c.line) +
                                          ": its fields do not match the record (edited?), left "
                                          "alone");
      EXPECT_EQ(headers("GENERAL"), general);
    }
    EXPECT_EQ(text(kDeletionLogName), "");
    // Nor is a message kept that the sysop did not see.
    RunResult kept = run({"--keep", "hits.txt"});
    EXPECT_EQ(kept.exitCode, 10);
    EXPECT_EQ(outputLines(kept).at(0), "hits.txt line 1: " + shownOf(c.line) +
                                           ": its fields do not match the record (edited?), "
                                           "left alone");
    EXPECT_EQ(text("KEEP.LOG"), "");
  }

  // Fields 10 and 11 as a hand may leave them: another file named as the board's, the board's
  // own reached by "..": the record holds what the line shows, and DELETED.LOG says what was
  // deleted, where the board keeps it.
  DeletionEntry line = joe;
  line.boardPath = "/etc/passwd";
  line.hostPath = (dir / "board" / "msgs" / ".." / "msgs" / "GENERAL.hdr").string();
  writeFile("hits.txt", formatDeletionLine(line));
  RunResult r = run({"--delete", "hits.txt"});
  EXPECT_EQ(r.exitCode, 0) << r.standardOutput;
  const std::vector<DeletionEntry> journalled = journalEntries();
  ASSERT_EQ(journalled.size(), 1u);
  DeletionEntry expected = joe;
  expected.run = journalled[0].run;
  EXPECT_EQ(journalled[0], expected);
  EXPECT_EQ(journalled[0].boardPath, directoryOf(dir / "board" / "msgs") + "GENERAL.hdr");
}

// One record, one action: a line listed three times deletes once and is journalled once; the
// lines after the first are named again, counted apart, and end no run with 10. A dry run
// counts the record once, and so does an undelete of a journal that names it three times.
TEST_F(ReviewTest, ALineListedThreeTimesActsOnce) {
  listHits();
  const std::string line = listLines().at(0);
  writeFile("hits.txt", line + line + line);
  const std::string shown = shownOf(journalEntries("hits.txt").at(0));
  const auto general = headers("GENERAL");
  const std::vector<std::string> again = {
      "hits.txt line 2: " + shown + ": named again at line 1, left alone",
      "hits.txt line 3: " + shown + ": named again at line 1, left alone"};

  RunResult dry = run({"--delete", "--dry-run", "hits.txt"});
  EXPECT_EQ(dry.exitCode, 0);
  EXPECT_EQ(outputLines(dry),
            (std::vector<std::string>{"hits.txt line 1: " + shown + ": would be deleted", again[0],
                                      again[1],
                                      "Delete (dry run): 3 lines, 1 would be deleted, 0 already "
                                      "deleted, 0 not deleted, 2 named again; nothing was "
                                      "changed."}));
  EXPECT_EQ(headers("GENERAL"), general);

  RunResult r = run({"--delete", "hits.txt"});
  EXPECT_EQ(r.exitCode, 0);
  const std::vector<std::string> lines = outputLines(r);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "hits.txt line 1: " + shown + ": deleted");
  EXPECT_EQ(lines[1], again[0]);
  EXPECT_EQ(lines[2], again[1]);
  EXPECT_EQ(lines[3],
            "Delete: 3 lines, 1 deleted, 0 already deleted, 0 not deleted, 2 named again.");
  EXPECT_EQ(headerStatuses(header("GENERAL")), (std::vector<int>{0, 0x81, 0, 0, 0}));
  ASSERT_EQ(journalEntries().size(), 1u);

  // Once done, the same line again finds the record as it asks: already deleted.
  RunResult later = run({"--delete", "hits.txt"});
  EXPECT_EQ(outputLines(later).at(0), "hits.txt line 1: " + shown + ": already deleted");
  EXPECT_EQ(outputLines(later).at(1), "hits.txt line 2: " + shown + ": already deleted");

  const std::string journalled = text(kDeletionLogName);
  writeFile("thrice.log", journalled + journalled + journalled);
  RunResult back = run({"--undelete", "--dry-run", "thrice.log"});
  EXPECT_EQ(back.exitCode, 0);
  EXPECT_EQ(outputLines(back).at(3),
            "Undelete (dry run): 3 lines, 1 would be restored, 0 already not deleted, 0 not "
            "restored, 2 named again; nothing was changed.");
  RunResult restored = run({"--undelete", "thrice.log"});
  EXPECT_EQ(restored.exitCode, 0);
  EXPECT_EQ(outputLines(restored).at(3),
            "Undelete: 3 lines, 1 restored, 0 already not deleted, 0 not restored, 2 named "
            "again.");
  EXPECT_EQ(headers("GENERAL"), general);
}

// A break before a bit is set: at the forced write of the group's DELETED.LOG lines, or while a
// header file is written. Nothing is changed after it; what was journalled and not changed is
// told as broken off, counted, and stays in DELETED.LOG.
TEST_F(ReviewTest, ABreakIsHeardBeforeEveryBit) {
  listHits();
  const auto general = headers("GENERAL");
  const auto local = headers("LOCAL");
  ASSERT_EQ(run({"--delete", "hits.txt"}).exitCode, 0);
  const std::vector<std::string> calls = fileOperations();
  const auto nth = [&](const std::string& kind, int n) {
    long at = 0;
    for (long i = 0, seen = 0; i < static_cast<long>(calls.size()) && at == 0; ++i)
      if (calls[static_cast<std::size_t>(i)] == kind && ++seen == n) at = i + 1;
    return at;
  };
  const long sync = nth("sync", 1);
  const long secondBit = nth("write", 3);  // the journal's, the first bit's, the second's
  ASSERT_GT(sync, 0);
  ASSERT_GT(secondBit, sync);
  const auto broken = [&](int from) {
    std::vector<std::string> lines;
    for (int i = from; i <= 5; ++i)
      lines.push_back("hits.txt line " + std::to_string(i) + ": " +
                      shownOf(journalEntries("hits.txt").at(static_cast<std::size_t>(i - 1))) +
                      ": not deleted: broken off");
    return lines;
  };
  const struct {
    const char* name;
    long operation;
    int changed;  // the lines changed before the break was heard
    std::vector<int> general;
  } cases[] = {
      {"while DELETED.LOG is forced to disk", sync, 0, {0, 0x80, 0, 0, 0}},
      {"while the second bit is written", secondBit, 2, {0, 0x81, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(header("GENERAL"), general);
    writeFile(header("LOCAL"), local);
    fs::remove(kDeletionLogName);
    RunResult r =
        run({"--delete", "hits.txt"},
            {.operation = c.operation, .beforeOperation = [] { platform::requestBreak(); }});
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(headerStatuses(header("GENERAL")), c.general);
    EXPECT_EQ(headers("LOCAL"), local);
    std::vector<std::string> lines = outputLines(r);
    ASSERT_GE(lines.size(), 6u);
    for (int i = 0; i < c.changed; ++i)
      EXPECT_TRUE(lines[static_cast<std::size_t>(i)].ends_with("): deleted")) << lines[i];
    EXPECT_EQ(std::vector<std::string>(lines.begin() + c.changed, lines.begin() + 5),
              broken(c.changed + 1));
    EXPECT_EQ(lines[5], "Delete so far: 5 lines, " + std::to_string(c.changed) +
                            " deleted, 0 already deleted, " + std::to_string(5 - c.changed) +
                            " not deleted.");
    EXPECT_EQ(journalEntries().size(), 5u) << "the journal lines kept";
    EXPECT_EQ(r.diagnostics, std::vector<std::string>{});
  }

  // A break while the list is opened, before a line is read: its totals so far all the same.
  RunResult opening = run({"--delete", "hits.txt"},
                          {.atOpen = [](std::string_view path, const platform::os::OpenMode&) {
                            if (path.ends_with("hits.txt")) platform::requestBreak();
                            return std::optional<platform::os::Result>();
                          }});
  EXPECT_EQ(opening.exitCode, 255);
  EXPECT_EQ(opening.standardOutput,
            "Delete so far: 0 lines, 0 deleted, 0 already deleted, 0 not deleted.\n");
}

// The command that sets a --delete back names the configuration it was given, quoted for the
// host's shell, so that the undelete compares the lines with the same board; a line compared
// with another board's files says which configuration that board is of.
TEST_F(ReviewTest, TheUndoCommandRepeatsTheConfiguration) {
#ifdef _WIN32
  const std::string config = "my board.cfg";
  const std::string quoted = "\"my board.cfg\"";
#else
  const std::string config = "my board's.cfg";
  const std::string quoted = "'my board'\\''s.cfg'";
#endif
  fs::rename("postsift.cfg", config);
  RunResult listing = run({"--dry-run", "--hits", "hits.txt", "--config", config});
  ASSERT_EQ(listing.exitCode, 0);
  const auto general = headers("GENERAL");
  RunResult r = run({"--delete", "--config", config, "hits.txt"});
  EXPECT_EQ(r.exitCode, 0) << r.standardOutput;
  const std::vector<std::string> lines = outputLines(r);
  EXPECT_EQ(lines.back(),
            "To set them back: postsift --undelete --run \"1999-03-07 03:00:12.000 "
            "pid 0\" --config " +
                quoted);

  // Beside another board's postsift.cfg, without --config: not that board's files.
  writeBoard(dir / "other", board);
  writeConfiguration(
      "postsift.cfg",
      {.boardDirectory = directoryOf(dir / "other"), .actionMode = "auto", .users = {"spam king"}});
  RunResult elsewhere = run({"--undelete", "--run", "1999-03-07 03:00:12.000 pid 0"});
  EXPECT_EQ(elsewhere.exitCode, 10);
  EXPECT_TRUE(outputLines(elsewhere).at(0).ends_with(
      "): not a header file of the board of postsift.cfg, left alone"))
      << outputLines(elsewhere).at(0);
  EXPECT_NE(headers("GENERAL"), general);
  // As printed: every deletion set back.
  RunResult back =
      run({"--undelete", "--config", config, "--run", "1999-03-07 03:00:12.000 pid 0"});
  EXPECT_EQ(back.exitCode, 0) << back.standardOutput;
  EXPECT_EQ(headers("GENERAL"), general);
}

}  // namespace
}  // namespace postsift::testing
