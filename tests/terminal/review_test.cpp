// The review at leisure on the real binary: a dry run's list of hits over a random board, lines
// taken off it at random, --delete of the rest and --undelete of that run; and a long --delete
// stopped by a signal.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <string>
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
  EXPECT_LT(took, 1s);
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

}  // namespace
}  // namespace postsift::testing
