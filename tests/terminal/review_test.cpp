// The review at leisure on the real binary: a dry run's list of hits over a random board, lines
// taken off it at random, --delete of the rest and --undelete of that run; a long --delete
// stopped by a signal, also while DELETED.LOG is being forced to a slow disk or while the list
// is still coming through a FIFO; and a --delete whose standard output is closed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bbs/layout.h"
#include "board_plan/board_plan.h"
#include "journal/deletion_log.h"
#include "support/journal.h"
#include "terminal/pty_run.h"
#include "terminal/pty_test.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;
namespace h = layout::header;
using namespace std::chrono_literals;

class ReviewRunTest : public PtyTest {
 protected:
  // A batch run of the real binary (its output to a pipe, no keys): the exit code.
  int runBinary(const std::vector<std::string>& arguments, std::string* output = nullptr,
                std::string* errors = nullptr) {
    PtyRun run(dir, {.arguments = arguments, .outputToPipe = true, .input = "", .realClock = true});
    const int code = run.finish(60s);
    if (output != nullptr) *output = run.output();
    if (errors != nullptr) *errors = run.errors();
    return code;
  }
  std::vector<std::uint8_t> bytesOf(const std::string& base) const {
    return readFile(dir / "board" / "msgs" / (base + ".hdr"));
  }
};

// What the sysop left on the list is deleted, exactly; what he took off is not; and the
// deletion's run gives every header byte back.
TEST_F(ReviewRunTest, ARoundTripOnARandomBoard) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const auto chance = [&](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
  };
  const std::vector<std::string> names = {"Ann", "Bob", "Spam King", "Carol", "Dee", "Eve"};
  const std::vector<std::string> words = {"hello", "cheap", "watches", "casino", "lunch", "bye"};
  const auto pick = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  BoardPlan board;
  const std::vector<std::string> bases = {"GENERAL", "LOCAL", "SALE"};
  for (const std::string& base : bases) {
    BasePlan plan{.name = base, .fileName = base};
    const int count = std::uniform_int_distribution<int>(800, 1200)(random);
    for (int i = 0; i < count; ++i) {
      MessagePlan m = message(pick(names), pick(names), pick(words) + " " + pick(words),
                              {pick(words) + " " + pick(words), pick(words)});
      if (chance(10)) m.status = 1;      // deleted already
      if (chance(10)) m.status |= 0x80;  // a bit of the board's own
      if (chance(5)) m.subject += " " + std::to_string(i);
      plan.messages.push_back(std::move(m));
    }
    board.bases.push_back(std::move(plan));
  }
  writeBoard(dir / "board", board);
  writeConfiguration(dir / "postsift.cfg", {.boardDirectory = directoryOf(dir / "board"),
                                            .fieldMode = "BOTH",
                                            .actionMode = "ASK",
                                            .users = {"SPAM KING"},
                                            .words = {"CASINO", "CHEAP"}});
  std::vector<std::vector<std::uint8_t>> before;
  for (const std::string& base : bases) before.push_back(bytesOf(base));

  std::string transcript;
  ASSERT_EQ(runBinary({"--dry-run", "--hits", "hits.txt"}, &transcript), 0);
  for (std::size_t b = 0; b < bases.size(); ++b) ASSERT_EQ(bytesOf(bases[b]), before[b]);
  const std::vector<DeletionEntry> hits = journalEntries(dir / "hits.txt");
  ASSERT_GT(hits.size(), 100u);
  // The list's run is the dry run's, as its transcript names it.
  std::smatch id;
  ASSERT_TRUE(std::regex_search(transcript, id, std::regex("^postsift 2\\.60 run (.*), conf")));
  for (const DeletionEntry& e : hits) EXPECT_EQ(e.run, id[1].str());
  EXPECT_NE(transcript.find(std::to_string(hits.size()) + " hits listed in hits.txt"),
            std::string::npos);

  // The sysop keeps a third of them.
  const std::vector<std::uint8_t> listed = readFile(dir / "hits.txt");
  std::string left;
  std::set<std::pair<std::string, std::uint64_t>> toDelete;
  std::size_t at = 0;
  for (const DeletionEntry& e : hits) {
    const std::size_t end =
        std::string_view(reinterpret_cast<const char*>(listed.data()), listed.size())
            .find("\r\n", at) +
        2;
    if (!chance(33)) {
      left.append(listed.begin() + static_cast<long>(at), listed.begin() + static_cast<long>(end));
      toDelete.insert({fs::path(e.hostPath).filename().string(), e.recordIndex});
    }
    at = end;
  }
  writeFile(dir / "hits.txt", left);

  std::string output;
  ASSERT_EQ(runBinary({"--delete", "hits.txt"}, &output), 0) << output;
  std::smatch undo;
  ASSERT_TRUE(std::regex_search(
      output, undo, std::regex("To set them back: postsift --undelete --run \"([^\"]+)\"\n$")))
      << output.substr(output.size() - std::min<std::size_t>(output.size(), 300));
  EXPECT_NE(output.find("Delete: " + std::to_string(toDelete.size()) + " lines, " +
                        std::to_string(toDelete.size()) +
                        " deleted, 0 already deleted, 0 not "
                        "deleted.\n"),
            std::string::npos);
  for (std::size_t b = 0; b < bases.size(); ++b) {
    SCOPED_TRACE(bases[b]);
    std::vector<std::uint8_t> expected = before[b];
    for (std::size_t r = 0; r * h::kSize < expected.size(); ++r)
      if (toDelete.count({bases[b] + ".hdr", r}) != 0)
        expected[r * h::kSize + h::kStatusOffset] |= 1;
    EXPECT_EQ(bytesOf(bases[b]), expected);
  }
  EXPECT_EQ(journalEntries(dir / kDeletionLogName).size(), toDelete.size());

  ASSERT_EQ(runBinary({"--undelete", "--run", undo[1].str()}, &output), 0) << output;
  for (std::size_t b = 0; b < bases.size(); ++b) EXPECT_EQ(bytesOf(bases[b]), before[b]);
  EXPECT_FALSE(fs::exists(dir / "ERRORS.LOG"));
}

// A long --delete, stopped by SIGTERM: it ends within a second, with what it did said and its
// totals so far, and every deletion made has its line in DELETED.LOG.
TEST_F(ReviewRunTest, ABreakEndsALongDeletionWithinASecondWithItsTotalsSoFar) {
  constexpr std::uint64_t kRecords = 2000;
  constexpr int kRepeats = 100;
  std::vector<MessagePlan> messages(kRecords, message("Spam", "All", "Note"));
  for (std::uint64_t i = 0; i < kRecords; ++i) messages[i].subject += std::to_string(i);
  writeGeneralBoard(messages, {.actionMode = "AUTO", .users = {"SPAM"}});
  ASSERT_EQ(runBinary({"--dry-run", "--hits", "hits.txt"}), 0);
  // The list again and again: each line after the first round names a message deleted by the
  // run already, and is left alone.
  const std::vector<std::uint8_t> once = readFile(dir / "hits.txt");
  std::string list;
  for (int i = 0; i < kRepeats; ++i) list.append(once.begin(), once.end());
  writeFile(dir / "hits.txt", list);

  PtyRun run(dir, {.arguments = {"--delete", "hits.txt"}, .outputToPipe = true, .input = ""});
  ASSERT_TRUE(run.waitUntil(
      [&] { return std::count(run.output().begin(), run.output().end(), '\n') >= 3000; }));
  const auto broken = std::chrono::steady_clock::now();
  run.signal(SIGTERM);
  EXPECT_EQ(run.finish(), 255) << run.errors();
  const auto took = std::chrono::steady_clock::now() - broken;
  EXPECT_LT(took, promptly(1s));
  std::printf(
      "from SIGTERM to the end: %lld ms\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  EXPECT_EQ(run.errors(), "");

  const std::string& out = run.output();
  std::smatch totals;
  ASSERT_TRUE(std::regex_search(out, totals,
                                std::regex("\nDelete so far: (\\d+) lines, (\\d+) deleted, 0 "
                                           "already deleted, 0 not deleted(, (\\d+) named "
                                           "again)?\\.\nTo set them back: "
                                           "postsift --undelete --run \"[^\"]+\"\n$")))
      << out.substr(out.size() - std::min<std::size_t>(out.size(), 300));
  const long said = std::count(out.begin(), out.end(), '\n') - 2;
  EXPECT_EQ(std::stol(totals[1]), said);
  EXPECT_LT(said, static_cast<long>(kRecords) * kRepeats);
  const long deleted = std::stol(totals[2]);
  std::size_t saidDeleted = 0;
  for (std::size_t at = 0; (at = out.find("): deleted\n", at)) != std::string::npos; ++at)
    ++saidDeleted;
  EXPECT_EQ(static_cast<long>(saidDeleted), deleted);
  EXPECT_EQ(totals[4].matched ? std::stol(totals[4]) : 0, said - deleted);
  const std::vector<int> now = statuses();
  EXPECT_EQ(std::count(now.begin(), now.end(), 1), deleted);
  EXPECT_EQ(static_cast<long>(journalEntries(dir / kDeletionLogName).size()), deleted);
  EXPECT_FALSE(fs::exists(dir / "ERRORS.LOG"));
}

// SIGTERM while the group's DELETED.LOG lines are being forced to a slow disk (3 s each time, as
// on a slow share), before any bit is set: the run ends once the write is done, within a second,
// and sets no bit; each line journalled is told as broken off and counted, and stays in
// DELETED.LOG, as a line whose last look refused it does.
TEST_F(ReviewRunTest, ABreakDuringASlowForcedWriteSetsNoBitAfterIt) {
  constexpr int kMessages = 1200;  // 600 hits: more than one group of lines
  std::vector<MessagePlan> messages;
  for (int i = 0; i < kMessages; ++i)
    messages.push_back(message(i % 2 ? "Spam" : "Ann", "All", "Note " + std::to_string(i)));
  writeGeneralBoard(messages, {.actionMode = "AUTO", .users = {"SPAM"}});
  ASSERT_EQ(runBinary({"--dry-run", "--hits", "hits.txt"}), 0);
  const std::vector<std::uint8_t> before = bytesOf("GENERAL");

  PtyRun run(dir, {.arguments = {"--delete", "hits.txt"},
                   .outputToPipe = true,
                   .input = "",
                   .realClock = true,
                   .environment = {std::string("LD_PRELOAD=") + POSTSIFT_BOARD_CHANGE_SHIM,
                                   "ASAN_OPTIONS=verify_asan_link_order=0",
                                   "POSTSIFT_SLOW_SYNC_MS=3000"}});
  // The first group's lines are written; their forced write has begun.
  ASSERT_TRUE(run.waitUntil([&] {
    std::error_code error;
    return fs::file_size(dir / kDeletionLogName, error) > 0 && !error;
  }));
  const auto written = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(1s);
  run.signal(SIGTERM);
  EXPECT_EQ(run.finish(), 255) << run.errors();
  const auto took = std::chrono::steady_clock::now() - written;
  EXPECT_LT(took, promptly(4s)) << "ended within a second of the forced write's end";
  EXPECT_EQ(run.errors(), "");
  EXPECT_EQ(bytesOf("GENERAL"), before) << "no bit set after the break";

  const std::vector<DeletionEntry> journalled = journalEntries(dir / kDeletionLogName);
  ASSERT_EQ(journalled.size(), 256u);
  const std::string& out = run.output();
  std::size_t broken = 0;
  for (std::size_t at = 0; (at = out.find("): not deleted: broken off\n", at)) != std::string::npos;
       ++at)
    ++broken;
  EXPECT_EQ(broken, 256u);
  EXPECT_TRUE(
      out.starts_with("hits.txt line 1: base #1 General message #2 (From SPAM, Subject "
                      "\"Note 1\"): not deleted: broken off\n"))
      << out.substr(0, 300);
  EXPECT_TRUE(
      out.ends_with("hits.txt line 256: base #1 General message #512 (From SPAM, Subject \"Note "
                    "511\"): not deleted: broken off\n"
                    "Delete so far: 256 lines, 0 deleted, 0 already deleted, 256 not deleted.\n"))
      << out.substr(out.size() - std::min<std::size_t>(out.size(), 300));
  EXPECT_FALSE(fs::exists(dir / "ERRORS.LOG"));
}

// Standard output closed (>&-): the first outcome cannot be written, and the run ends there
// (101) with at most the one bit set whose outcome it was, and that bit's line in DELETED.LOG.
TEST_F(ReviewRunTest, ADeletionWhoseOutputIsClosedSetsAtMostOneBit) {
  std::vector<MessagePlan> messages;
  for (int i = 0; i < 600; ++i) messages.push_back(message("Spam", "All", std::to_string(i)));
  writeGeneralBoard(messages, {.actionMode = "AUTO", .users = {"SPAM"}});
  ASSERT_EQ(runBinary({"--dry-run", "--hits", "hits.txt"}), 0);
  int errors[2];
  ASSERT_EQ(::pipe(errors), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(errors[0]);
    const int quiet = ::open("/dev/null", O_RDONLY);
    if (quiet < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(quiet, 0);
    ::dup2(errors[1], 2);
    ::close(1);
    ::execl(POSTSIFT_BINARY, POSTSIFT_BINARY, "--delete", "hits.txt", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(errors[1]);
  std::string said;
  char chunk[4096];
  for (ssize_t got; (got = ::read(errors[0], chunk, sizeof chunk)) > 0;)
    said.append(chunk, static_cast<std::size_t>(got));
  ::close(errors[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101) << said;
  const std::vector<int> now = statuses();
  const long deleted = std::count(now.begin(), now.end(), 1);
  EXPECT_LE(deleted, 1);
  std::printf("bits set with standard output closed: %ld\n", deleted);
  // The lines of the group are in DELETED.LOG all the same: each was written before the first
  // change, and an undelete finds the others not deleted.
  EXPECT_EQ(journalEntries(dir / kDeletionLogName).size(), 256u);
}

// A list that is still coming through a FIFO when a break comes: the run ends with 255, and
// says its totals so far, as a break in its lines does; the same for a journal of --undelete.
TEST_F(ReviewRunTest, ABreakWhileAListComesThroughAFifoEndsWithTheTotalsSoFar) {
  writeGeneralBoard({message("Spam", "All", "Note")}, {.actionMode = "AUTO", .users = {"SPAM"}});
  ASSERT_EQ(runBinary({"--dry-run", "--hits", "hits.txt"}), 0);
  const std::vector<std::uint8_t> line = readFile(dir / "hits.txt");
  const std::vector<std::uint8_t> before = bytesOf("GENERAL");
  const struct {
    const char* command;
    std::string soFar;
  } cases[] = {
      {"--delete", "Delete so far: 0 lines, 0 deleted, 0 already deleted, 0 not deleted.\n"},
      {"--undelete",
       "Undelete so far: 0 lines, 0 restored, 0 already not deleted, 0 not "
       "restored.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const fs::path fifo = dir / "fifo";
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A writer that has given one line and holds the FIFO open, there before the program: a
    // read and write open of a FIFO waits for no reader, and counts as its writer.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    PtyRun run(dir, {.arguments = {c.command, "fifo"}, .outputToPipe = true, .input = ""});
    // Once it holds the FIFO open it hears a break, however slowly a loaded machine (or the
    // sanitizers) brought it there.
    ASSERT_TRUE(holdsOpen(run.pid(), fifo, 10s));
    const auto broken = std::chrono::steady_clock::now();
    run.signal(SIGTERM);
    EXPECT_EQ(run.finish(), 255) << run.errors();
    EXPECT_LT(std::chrono::steady_clock::now() - broken, promptly(1s));
    ::close(writer);
    EXPECT_EQ(run.output(), c.soFar);
    EXPECT_EQ(run.errors(), "");
    EXPECT_EQ(bytesOf("GENERAL"), before);
    EXPECT_FALSE(fs::exists(dir / kDeletionLogName));
  }
}

}  // namespace
}  // namespace postsift::testing
