// The board packs, cuts, edits or replaces a base's header file at any moment of a scan: right
// before each file operation in turn, up to the compare of a deletion's own last look. Whatever
// the moment, a deleted bit lands only on a record compared with the message judged, no report
// says "Deleting" for a message that is not deleted, and the run never ends with an error for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "bbs/layout.h"
#include "bbs/records.h"
#include "board_plan/board_plan.h"
#include "journal/deletion_log.h"
#include "support/header_rewrites.h"
#include "support/journal.h"
#include "support/scenario.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;
namespace h = layout::header;

using Bytes = std::vector<std::uint8_t>;

std::uint64_t checkOf(const Bytes& file, std::size_t record) {
  return recordCheck(std::span(file).subspan(record * h::kSize, h::kSize));
}

bool deletedAt(const Bytes& file, std::size_t record) {
  return (file[record * h::kSize + h::kStatusOffset] & h::kDeletedBit) != 0;
}

// The records of `after` that got their deleted bit since `before` must each be a record some
// journal line was written for; nothing else may differ.
void expectBitsOnlyOnJudged(const Bytes& before, const Bytes& after,
                            const std::set<std::uint64_t>& judged, const char* when) {
  SCOPED_TRACE(when);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (i % h::kSize == h::kStatusOffset) {
      EXPECT_EQ(after[i] & ~h::kDeletedBit, before[i] & ~h::kDeletedBit) << "status of " << i;
    } else {
      EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  for (std::size_t r = 0; r < after.size() / h::kSize; ++r) {
    if (deletedAt(after, r) && !deletedAt(before, r)) {
      EXPECT_TRUE(judged.contains(checkOf(after, r))) << "record " << r << " was never judged";
    }
  }
}

class BoardChangeTest : public ScenarioTest, public ::testing::WithParamInterface<HeaderRewrite> {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    writeBoard(dir / "board", rewrittenBoard());
    writeConfiguration(
        "postsift.cfg",
        {.boardDirectory = directoryOf(dir / "board"), .actionMode = "AUTO", .users = {"SPAM"}});
    headers = dir / "board" / "msgs" / "GENERAL.hdr";
    original = readFile(headers);
  }

  // The checks of the journal's lines for the base changed.
  std::set<std::uint64_t> judged() const {
    std::set<std::uint64_t> checks;
    for (const DeletionEntry& e : journalEntries())
      if (e.baseNumber == 1) checks.insert(e.check);
    return checks;
  }

  fs::path headers;
  Bytes original;
};

TEST_P(BoardChangeTest, ABitLandsOnlyOnARecordJustCompared) {
  const HeaderRewrite& change = GetParam();
  const RunResult reference = run();
  ASSERT_EQ(reference.exitCode, 0);
  const std::vector<std::string> operations = fileOperations();

  int refused = 0;
  bool hostRefused = false;  // Windows renames nothing over a file held open
  for (std::size_t k = 1; k <= operations.size(); ++k) {
    // A deletion's last look ends with its compare, five operations after its journal line is
    // forced to disk; the write of the status byte follows at once. Right before that write is
    // the one moment the board can still change the record under it, the window left; from
    // then on (the record read back, the file's name looked at again) the deletion is made,
    // and what the board does to the record is its own.
    const bool madeByThen = [&] {
      for (std::size_t back = 6; back <= 9 && back <= k; ++back)
        if (operations[k - back] == "sync") return true;
      return false;
    }();
    if (madeByThen) continue;
    SCOPED_TRACE("before operation " + std::to_string(k) + " (" + operations[k - 1] + ")");
    writeFile(headers, original);
    fs::remove(kDeletionLogName);
    fs::remove("ERRORS.LOG");
    Bytes beforeChange = original, afterChange = original;
    bool reached = false, changed = false;
    // At each deletion's hold, the message reported is deleted wherever its record now is.
    std::vector<std::string> unsaid;
    clock.onWait = [&](unsigned ms) {
      const platform::Screen& screen = currentEnvironmentScreen();
      const std::string shown = screen.trimmedRow(9);
      if (ms != 1500 || !screen.trimmedRow(7).starts_with("Searching #1 ") ||
          !shown.starts_with("Deleting Message #"))
        return;
      const Bytes now = readFile(headers);
      for (const DeletionEntry& e : journalEntries()) {
        if (e.baseNumber != 1 || shown != "Deleting Message #" + std::to_string(e.messageNumber))
          continue;
        for (std::size_t r = 0; r < now.size() / h::kSize; ++r) {
          if (checkOf(now, r) == e.check && !deletedAt(now, r))
            unsaid.push_back("message #" + std::to_string(e.messageNumber));
        }
      }
    };
    const RunResult r = run({}, {.operation = static_cast<long>(k), .beforeOperation = [&] {
                                   reached = true;
                                   beforeChange = readFile(headers);
                                   changed = change.write(headers);
                                   afterChange = readFile(headers);
                                 }});
    clock.onWait = nullptr;
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 10) << r.exitCode;
    EXPECT_TRUE(unsaid.empty()) << "reported as deleted, not deleted: " << unsaid.front();
    const std::set<std::uint64_t> checks = judged();
    expectBitsOnlyOnJudged(original, beforeChange, checks, "before the change");
    hostRefused = hostRefused || (reached && !changed);
    if (changed) expectBitsOnlyOnJudged(afterChange, readFile(headers), checks, "after it");
    for (const std::string& line : r.diagnostics)
      if (line.ends_with("changed while it was shown; not deleted")) ++refused;
  }
  // Some of the moments fall inside a deletion, after its journal line: refused there.
  if (!change.reason.empty() && !hostRefused) {
    EXPECT_GT(refused, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Board, BoardChangeTest, ::testing::ValuesIn(headerRewrites()),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace postsift::testing
