// Every file operation of a scripted scan failing in turn, with every cause, and the error
// log's own failures: the exit code, the log entry, the console, and the board's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "bbs/layout.h"
#include "board_plan/board_plan.h"
#include "platform/core/break_flag.h"
#include "platform/files/files.h"
#include "platform/host/run_process.h"
#include "run/run_driver.h"
#include "support/error_log.h"
#include "support/journal.h"
#include "support/scenario.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;
constexpr std::size_t kHeader = layout::header::kSize;
constexpr std::size_t kStatus = layout::header::kStatusOffset;

// A message as the operator sees it: base number and message number, both from 1.
using Message = std::pair<int, int>;

const std::regex kPlatformReport("Runtime error [0-9]{3} at [0-9A-F]{4}:[0-9A-F]{4}\\.");

struct Cause {
  platform::IoStatus code;
  std::string description;
};
const Cause kCauses[] = {
    {2, "DOS ERROR :File Not Found"},
    {4, "DOS ERROR :Too Many Open Files"},
    {5, "DOS ERROR :File Access Denied"},
    {6, "DOS ERROR :Bad File Handle"},  // a failed close
    {100, "I/O ERROR :Disk Read Error, Read Past EOF On Typed File"},
    {101, "I/O ERROR :Disk Write Error"},
};

// The number after the first "#" of a row: "Searching #3 ..." or "Deleting Message #2".
int numberAfterHash(const std::string& row) {
  std::size_t hash = row.find('#');
  return hash == std::string::npos ? 0 : std::atoi(row.c_str() + hash + 1);
}

Message shownMessage(const platform::Screen& screen) {
  return {numberAfterHash(screen.trimmedRow(7)), numberAfterHash(screen.trimmedRow(9))};
}

// The lines stand on the rows just above the cursor, `below` rows of other text after them;
// the first line begins wherever the cursor stood, after what the row already held, and may
// have wrapped from the row above.
void expectShownAboveCursor(const platform::Screen& screen, const std::vector<std::string>& lines,
                            int below = 0) {
  EXPECT_EQ(screen.column(), 1);
  const int first = screen.row() - below - static_cast<int>(lines.size());
  ASSERT_GE(first, 2);
  const std::string start = screen.rowText(first - 1) + screen.trimmedRow(first);
  EXPECT_NE(start.find(lines[0]), std::string::npos) << start;
  for (std::size_t i = 1; i < lines.size(); ++i)
    EXPECT_EQ(maskedAddress(screen.trimmedRow(first + static_cast<int>(i))), lines[i]);
}

// What a run did, seen from outside: the screen, the waits, the file operations it made, and
// the deletions it showed.
struct Outcome {
  int exitCode = 0;
  platform::Screen screen;
  std::vector<unsigned> waits;
  long operations = 0;              // the failed one included
  std::set<Message> started;        // deletion reports shown
  std::set<Message> finished;       // deletion reports that stood their 1500 ms
  std::map<int, long> headerOpens;  // base number -> the operation that opens its .hdr
  std::optional<Message> refused;   // a message not deleted: no longer the one shown
};

class Watcher : public platform::ConsoleSink {
 public:
  explicit Watcher(Outcome& outcome) : outcome_(outcome) {}
  void present(const platform::Screen&) override {}
  void noteShown(const platform::Screen& screen, int first, int) override {
    const std::string status = screen.trimmedRow(7);
    // The base's .hdr is opened right after its searching line.
    if (first == 7 && status.starts_with("Searching #"))
      outcome_.headerOpens[numberAfterHash(status)] = fileOperationCount() + 1;
    if (first == 9 && screen.trimmedRow(9).starts_with("Deleting Message #"))
      outcome_.started.insert(shownMessage(screen));
  }
  void finish(const platform::Screen&) override {}

 private:
  Outcome& outcome_;
};

class FaultTest : public ScenarioTest {
 protected:
  Outcome runWith(FileFault fault) {
    Outcome outcome;
    Watcher watcher(outcome);
    clock.waits.clear();
    auto previousOnWait = clock.onWait;
    clock.onWait = [&](unsigned ms) {
      if (ms == 1500) outcome.finished.insert(shownMessage(currentEnvironmentScreen()));
      if (previousOnWait) previousOnWait(ms);
    };
    platform::ProcessEnvironment environment;
    environment.keyboard = &keyboard;
    environment.clock = &clock;
    environment.sink = &watcher;
    planFileFault(fault);
    platform::clearBreak();
    outcome.exitCode = platform::runProcess(environment, runProgram);
    outcome.operations = fileOperationCount();
    for (const std::string& line : environment.diagnostics) {
      int base = 0, number = 0;
      if (std::sscanf(line.c_str(), "postsift: base #%d message #%d changed", &base, &number) == 2)
        outcome.refused = Message{base, number};
    }
    outcome.screen = environment.screen;
    outcome.waits = clock.waits;
    clock.onWait = previousOnWait;
    return outcome;
  }
};

// ---- every operation of a scan ----

// The board of the sweep: a searched base with user, word and kept hits, a lower-case base with
// a subject hit and an already deleted message, a skipped base, one without its .hdr, and a
// last base with an addressee hit.
BoardPlan sweepBoard() {
  auto late = message("Ann", "Bad Guy", "ny3", {"limited offer", "x"});
  late.status = 0x80;
  auto gone = message("Spam King", "All", "y", {"spam"});
  gone.status = 0x01;
  BoardPlan board;
  board.bases = {
      BasePlan{.name = "General",
               .fileName = "GENERAL",
               .messages = {message("Spam King", "All", "y1"),
                            message("Joe", "Ann", "n2", {"nothing here", "spam again"}), late,
                            message("Joe", "All", "plain", {"a", "b", "c"})}},
      BasePlan{.name = "Local |09talk",
               .fileName = "local",
               .messages = {message("Bob", "Joe", "y5 spam", {"hi"}), gone,
                            message("Joe", "Sue", "n6", {"an OFFER"})}},
      BasePlan{.name = "Sysop", .fileName = "SYSOP", .messages = {message("Spam King", "a", "y")}},
      BasePlan{.name = "Gone", .fileName = "GONE", .writeHeaders = false},
      BasePlan{.name = "Last",
               .fileName = "LAST",
               .messages = {message("x", "Spam King", "y7"), message("x", "Spam King", "esc8")}},
  };
  return board;
}

// The answer a prompt gets, by the subject: "y..." deletes, "ny..." keeps the user hit and
// deletes the word hit, "esc..." ends the run, anything else keeps.
int answerFor(const platform::Screen& screen) {
  const std::string subject = screen.trimmedRow(12).substr(9);
  if (subject.starts_with("esc")) return 27;
  const std::string hit = screen.trimmedRow(13);
  const bool userHit = hit.ends_with(" To Field") || hit.ends_with(" From Field");
  if (subject.starts_with("ny")) return userHit ? 'n' : 'y';
  return subject.starts_with("y") ? 'Y' : 'N';
}

struct Sweep {
  std::string actionMode;
  std::vector<Message> deletions;  // in the order the scan makes them
  int textReads;                   // messages whose .dat is opened, and closed
  int openAtEnd;                   // files still open for the closes of the end
};

void PrintTo(const Sweep& sweep, std::ostream* out) {
  *out << sweep.actionMode;
}

class ScanFaultTest : public FaultTest, public ::testing::WithParamInterface<Sweep> {
 protected:
  void SetUp() override {
    FaultTest::SetUp();
    board = sweepBoard();
    writeBoard(dir / "board", board);
    writeConfiguration("postsift.cfg", {.boardDirectory = directoryOf(dir / "board"),
                                        .actionMode = GetParam().actionMode,
                                        .users = {"spam king", "Bad Guy"},
                                        .words = {"spam", "offer"},
                                        .skips = {"sysop"}});
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (entry.is_regular_file()) originals[entry.path()] = readFile(entry.path());
    }
    keyboard.beforeKey = [this] { keyboard.keys.push_back(answerFor(currentEnvironmentScreen())); };
  }

  // Puts back what the last run changed.
  void restore() {
    for (const fs::path& path : changed) writeFile(path, originals.at(path));
    changed.clear();
    writeFile("ERRORS.LOG", oldLog);
    fs::remove(kDeletionLogName);
  }

  // The messages DELETED.LOG holds a line for.
  std::set<Message> journalled() {
    std::set<Message> messages;
    for (const DeletionEntry& e : journalEntries())
      messages.insert({static_cast<int>(e.baseNumber), static_cast<int>(e.messageNumber)});
    return messages;
  }

  // The messages whose deleted bit the run set; every other byte of every file is as before.
  std::set<Message> deletedOnDisk() {
    std::set<Message> deleted;
    for (const auto& [path, before] : originals) {
      auto now = readFile(path);
      if (now == before) continue;
      changed.insert(path);
      for (std::size_t b = 0; b < board.bases.size(); ++b) {
        if (path.filename() != board.bases[b].fileName + ".hdr") continue;
        for (std::size_t at = kStatus; at < now.size() && at < before.size(); at += kHeader) {
          if (now[at] != before[at] && now[at] == (before[at] | 1)) {
            deleted.insert({static_cast<int>(b) + 1, static_cast<int>(at / kHeader) + 1});
            now[at] = before[at];
          }
        }
      }
      EXPECT_EQ(now, before) << path;
    }
    return deleted;
  }

  BoardPlan board;
  std::map<fs::path, std::vector<std::uint8_t>> originals;
  std::set<fs::path> changed;
  const std::string oldLog =
      logLines({"Date : 1/2/1998", "Program Termination", "1", kEntrySeparator});
};

TEST_P(ScanFaultTest, EveryOperationFailsInTurn) {
  const Sweep& sweep = GetParam();
  const std::set<Message> all(sweep.deletions.begin(), sweep.deletions.end());

  restore();
  const Outcome reference = runWith({});
  ASSERT_EQ(reference.exitCode, 0);
  ASSERT_EQ(deletedOnDisk(), all);
  ASSERT_EQ(journalled(), all);
  ASSERT_EQ(reference.headerOpens.size(), 4u);  // every base but the skipped one
  ASSERT_EQ(errorLogText(), oldLog);

  int faultPoints = 0;
  for (const Cause& cause : kCauses) {
    int skippedBases = 0, toleratedCloses = 0, refusals = 0;
    std::size_t deletedBefore = 0;
    for (long k = 1;; ++k) {
      ASSERT_LT(k, 10 * reference.operations) << "the run never got past the fault";
      SCOPED_TRACE("operation " + std::to_string(k) + ", cause " + std::to_string(cause.code));
      restore();
      const Outcome o = runWith({.operation = k, .cause = cause.code});
      const std::set<Message> deleted = deletedOnDisk();
      // No deletion without its line first; at most the line of the one the fault stopped.
      const std::set<Message> journal = journalled();
      for (const Message& m : deleted) EXPECT_TRUE(journal.contains(m));
      EXPECT_LE(journal.size(), deleted.size() + 1);
      if (o.operations < k) {
        // Past the last operation: the run is the reference run.
        EXPECT_EQ(o.exitCode, 0);
        EXPECT_EQ(o.operations, reference.operations);
        EXPECT_EQ(deleted, all);
        break;
      }
      ++faultPoints;
      const std::string incompleteEntry = logLines(
          {"Date : 3/7/1999", "Program Termination", "Search Incomplete", kEntrySeparator});
      if (o.refused) {
        // A look-up of a header file's path in a deletion (the check before its line in
        // DELETED.LOG, the deletion's own right before its write and once more after it),
        // which finding no file there answers: the message is not deleted in the board's file,
        // and neither is any later one of its base, whose walk ends there; the search is
        // incomplete. After the write, the bit is in the file held open, which here is still
        // the one the path names.
        ++refusals;
        EXPECT_EQ(cause.code, platform::dosError::kFileNotFound);
        EXPECT_EQ(o.exitCode, 10);
        EXPECT_EQ(errorLogText(), oldLog + incompleteEntry);
        EXPECT_TRUE(all.contains(*o.refused));
        std::set<Message> expected;
        for (const Message& m : all)
          if (m.first != o.refused->first || m.second < o.refused->second) expected.insert(m);
        std::set<Message> writtenBefore = expected;
        writtenBefore.insert(*o.refused);
        EXPECT_TRUE(deleted == expected || deleted == writtenBefore);
        continue;
      }
      auto opened = std::find_if(o.headerOpens.begin(), o.headerOpens.end(),
                                 [k](const auto& open) { return open.second == k; });
      if (opened != o.headerOpens.end()) {
        // Tolerated, the open of a .hdr: its base is passed over. Not there is a base with no
        // messages yet; any other failure leaves the search incomplete, and says so.
        const bool fresh = cause.code == 2;
        EXPECT_EQ(o.exitCode, fresh ? 0 : 10);
        EXPECT_EQ(errorLogText(), fresh ? oldLog : oldLog + incompleteEntry);
        ++skippedBases;
        std::set<Message> expected;
        for (const Message& m : all)
          if (m.first != opened->first) expected.insert(m);
        EXPECT_EQ(deleted, expected) << "base " << opened->first << " passed over";
        continue;
      }
      if (o.exitCode == 0) {
        // Tolerated: the close of a .dat, the closes of the completion or of ESC, the unlock
        // of DELETED.LOG.
        EXPECT_EQ(errorLogText(), oldLog);
        ++toleratedCloses;
        EXPECT_EQ(deleted, all);
        EXPECT_EQ(o.screen, reference.screen);
        EXPECT_EQ(o.waits, reference.waits);
        continue;
      }
      EXPECT_EQ(o.exitCode, cause.code);
      const std::vector<std::string> entry = errorEntryLines(cause.code, cause.description);
      std::vector<std::string> logged = entry;
      logged.push_back(kEntrySeparator);
      EXPECT_EQ(maskedAddress(errorLogText()), oldLog + logLines(logged));
      expectShownAboveCursor(o.screen, entry);
      // What was deleted is what the run showed being deleted, and perhaps the one whose bit
      // was written when the fault came at its read back or its report; always the first ones
      // of the scan.
      for (const Message& m : o.finished) EXPECT_TRUE(deleted.contains(m));
      for (const Message& m : o.started) EXPECT_TRUE(deleted.contains(m));
      EXPECT_LE(deleted.size(), o.finished.size() + 1);
      EXPECT_EQ(deleted,
                std::set<Message>(sweep.deletions.begin(),
                                  sweep.deletions.begin() + static_cast<long>(deleted.size())));
      EXPECT_GE(deleted.size(), deletedBefore);
      deletedBefore = deleted.size();
    }
    EXPECT_EQ(skippedBases, 4);
    // With the closes, the unlock after each journal line: the close lets go of it as well; and
    // the look for MEMAIL.DAT, which not finding it answers: no private mail to speak of.
    EXPECT_EQ(toleratedCloses, sweep.textReads + sweep.openAtEnd +
                                   static_cast<int>(sweep.deletions.size()) +
                                   (cause.code == platform::dosError::kFileNotFound ? 1 : 0));
    EXPECT_EQ(refusals, cause.code == platform::dosError::kFileNotFound
                            ? 3 * static_cast<int>(sweep.deletions.size())
                            : 0);
  }
  RecordProperty("faultPoints", faultPoints);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ScanFaultTest,
    // ASK ends with ESC at the last message, with the base list, the last header file and
    // DELETED.LOG open; AUTO with the completion, all of its files but DELETED.LOG closed
    // already. Both close all files.
    ::testing::Values(Sweep{"ask", {{1, 1}, {1, 3}, {2, 1}, {5, 1}}, 5, 3},
                      Sweep{
                          "auto", {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 3}, {5, 1}, {5, 2}}, 4, 1}),
    [](const auto& info) { return info.param.actionMode; });

// ---- the error log's own operations ----

enum class Ending { kRunTimeError, kBreak };

class LogFaultTest : public FaultTest {
 protected:
  // A run that ends before the board is read: the configuration is missing (run-time error
  // 2), or a break comes while the configuration's reading line is up (noticed at the board's
  // reading line, after the configuration has been read).
  Outcome endRun(Ending ending, FileFault fault) {
    fs::remove("postsift.cfg");
    if (ending == Ending::kBreak) writeFile("postsift.cfg", configText({"", "both", "ask", "0"}));
    clock.onWait = [this, ending](unsigned) {
      if (ending == Ending::kBreak && clock.waits.size() == 1) platform::requestBreak();
    };
    return runWith(fault);
  }
  static std::vector<std::string> entryOf(Ending ending) {
    if (ending == Ending::kBreak) return {"Date : 3/7/1999", "Program Termination", "255"};
    return errorEntryLines(2, "DOS ERROR :File Not Found");
  }
  static int codeOf(Ending ending) { return ending == Ending::kBreak ? 255 : 2; }
};

struct OldLog {
  const char* name;
  std::optional<std::string> before;  // unset: no ERRORS.LOG
  std::string kept;                   // what stays of it
};

const std::string kOld = logLines({"Date : 1/2/1998", "Program Termination", "1", kEntrySeparator});
const OldLog kOldLogs[] = {
    {"absent", std::nullopt, ""},
    {"present", kOld, kOld},
    {"ctrlZ", kOld + "\x1A\x1A junk", kOld},
};

TEST_F(LogFaultTest, EveryOperationOfTheHandlerFailsInTurn) {
  int faultPoints = 0;
  for (Ending ending : {Ending::kRunTimeError, Ending::kBreak}) {
    const std::vector<std::string> entry = entryOf(ending);
    std::vector<std::string> logged = entry;
    logged.push_back(kEntrySeparator);
    // Without a log the handler's calls end the run: the create, the lock, the size, the
    // entry's one write, the unlock, the close.
    fs::remove("ERRORS.LOG");
    const long first = endRun(ending, {}).operations - 6 + 1;
    if (ending == Ending::kRunTimeError) {
      EXPECT_EQ(first, 2);  // after the failed open
    }
    const std::vector<unsigned> handlerWait =
        ending == Ending::kBreak ? std::vector<unsigned>{1000, 1000} : std::vector<unsigned>{1000};

    for (const OldLog& old : kOldLogs) {
      fs::remove("ERRORS.LOG");
      if (old.before) writeFile("ERRORS.LOG", *old.before);
      (void)endRun(ending, {});
      const std::vector<std::string> calls(fileOperations().begin() + first - 1,
                                           fileOperations().end());
      EXPECT_EQ(std::count(calls.begin(), calls.end(), "write"), 1) << "one write per entry";
      for (const Cause& cause : kCauses) {
        for (std::size_t j = 0; j <= calls.size(); ++j) {
          const std::string call = j < calls.size() ? calls[j] : "none";
          SCOPED_TRACE(std::string(old.name) + ", handler call " + std::to_string(j) + " (" + call +
                       "), cause " + std::to_string(cause.code));
          fs::remove("ERRORS.LOG");
          if (old.before) writeFile("ERRORS.LOG", *old.before);
          const Outcome o =
              endRun(ending, {.operation = first + static_cast<long>(j), .cause = cause.code});
          if (j == calls.size()) {
            // Past the handler's last call: nothing failed.
            EXPECT_EQ(o.operations, first + static_cast<long>(calls.size()) - 1);
          }
          if (call == "none" || call == "open" || call == "unlock") {
            // Nothing failed; or a failed open is tried again at once, and the second attempt
            // opens the log; or the lock is not let go of until the close.
            EXPECT_EQ(o.exitCode, codeOf(ending));
            EXPECT_EQ(maskedAddress(errorLogText()), old.kept + logLines(logged));
            expectShownAboveCursor(o.screen, entry);
            EXPECT_EQ(o.waits, handlerWait);
            continue;
          }
          ++faultPoints;
          // The flush or the close fails: the handler ends there with that error, and the
          // platform reports it on the line after the entry. The entry is whole or absent:
          // written before a failed close, never after a failure before its write (the log
          // as it was, its Ctrl-Z not yet cut) or of its write (after the cut).
          EXPECT_EQ(o.exitCode, cause.code);
          std::string expected = old.before.value_or("");
          if (call == "write") expected = old.kept;
          if (call == "close") expected = old.kept + logLines(logged);
          EXPECT_EQ(maskedAddress(errorLogText()), expected);
          expectShownAboveCursor(o.screen, entry, 1);
          const std::string report = o.screen.trimmedRow(o.screen.row() - 1);
          EXPECT_TRUE(std::regex_match(report, kPlatformReport)) << report;
          char code[8];
          std::snprintf(code, sizeof code, "%03d", cause.code & 0xFF);
          EXPECT_EQ(report.substr(14, 3), code);
          EXPECT_EQ(o.waits, std::vector<unsigned>{1000}) << "no wait after a failed handler";
        }
      }
    }
  }
  RecordProperty("faultPoints", faultPoints);
}

TEST_F(LogFaultTest, FifteenAttemptsToOpenThenError105) {
  const std::vector<std::string> entry = errorEntryLines(2, "DOS ERROR :File Not Found");
  for (const OldLog& old : kOldLogs) {
    for (long failures : {14, 15}) {
      SCOPED_TRACE(std::string(old.name) + ", " + std::to_string(failures) + " failures");
      fs::remove("ERRORS.LOG");
      if (old.before) writeFile("ERRORS.LOG", *old.before);
      // A log that may not be written: every attempt is refused.
      const Outcome o =
          endRun(Ending::kRunTimeError, {.operation = 2, .cause = 5, .count = failures});
      if (failures == 14) {
        // The fifteenth attempt opens it.
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_EQ(maskedAddress(errorLogText()),
                  old.kept + logLines(entry) + kEntrySeparator + "\r\n");
        continue;
      }
      // Fifteen attempts of one kind (append for a log that exists, create for one that does
      // not), then the first write fails as not open for output, without a call to the host.
      EXPECT_EQ(o.exitCode, 105);
      EXPECT_EQ(o.operations, 1 + 15);
      if (old.before) {
        EXPECT_EQ(errorLogText(), *old.before);
      } else {
        EXPECT_FALSE(fs::exists("ERRORS.LOG"));
      }
      expectShownAboveCursor(o.screen, entry, 1);
      EXPECT_TRUE(std::regex_match(o.screen.trimmedRow(o.screen.row() - 1),
                                   std::regex("Runtime error 105 at [0-9A-F]{4}:[0-9A-F]{4}\\.")));
    }
  }
}

TEST_F(LogFaultTest, ALogMadeByAnotherRunBetweenTheTwoLooksIsAppendedTo) {
  // No log at the first look; another run that ends at the same time writes one before the
  // second look.
  fs::remove("ERRORS.LOG");
  int looks = 0;
  const Outcome o =
      endRun(Ending::kRunTimeError, {.afterLookup = [&looks](std::string_view path, bool found) {
               if (path == "ERRORS.LOG" && !found && ++looks == 1) writeFile("ERRORS.LOG", kOld);
             }});
  EXPECT_EQ(looks, 1);
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(maskedAddress(errorLogText()), kOld + errorEntry(2, "DOS ERROR :File Not Found"));
}

TEST_F(LogFaultTest, DirectoryAndFullDiskOnTheRealFileSystem) {
  const std::vector<std::string> entry = errorEntryLines(2, "DOS ERROR :File Not Found");
  // A directory of that name exists, so only the append is tried, 15 times, and no file is
  // created beside it.
  fs::create_directory("ERRORS.LOG");
  Outcome o = endRun(Ending::kRunTimeError, {});
  EXPECT_EQ(o.exitCode, 105);
  EXPECT_EQ(o.operations, 1 + 15);
  EXPECT_TRUE(fs::is_empty("ERRORS.LOG"));
  expectShownAboveCursor(o.screen, entry, 1);
  EXPECT_TRUE(std::regex_match(o.screen.trimmedRow(o.screen.row() - 1),
                               std::regex("Runtime error 105 at [0-9A-F]{4}:[0-9A-F]{4}\\.")));
  fs::remove("ERRORS.LOG");

  // A device that is always full: it opens, and the entry's write fails with 101.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  fs::create_symlink("/dev/full", "ERRORS.LOG");
  o = endRun(Ending::kRunTimeError, {});
  EXPECT_EQ(o.exitCode, 101);
  EXPECT_EQ(std::count(fileOperations().begin(), fileOperations().end(), "write"), 1);
  expectShownAboveCursor(o.screen, entry, 1);
  EXPECT_TRUE(std::regex_match(o.screen.trimmedRow(o.screen.row() - 1),
                               std::regex("Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\\.")));
  EXPECT_TRUE(fs::is_symlink("ERRORS.LOG"));
}

}  // namespace
}  // namespace postsift::testing
