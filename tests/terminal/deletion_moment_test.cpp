// The board packs, cuts or replaces a base's header file at a moment of the real binary's
// deletion: right after its line in DELETED.LOG is forced to disk, or as its report is written
// to a pipe. The bit lands on no record but the one judged, the run ends with 10 (never with an
// error), and nothing says "Deleting" for a message left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "bbs/layout.h"
#include "bbs/records.h"
#include "board_plan/board_plan.h"
#include "journal/deletion_log.h"
#include "support/header_rewrites.h"
#include "support/journal.h"
#include "terminal/pty_run.h"
#include "terminal/pty_test.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;
namespace h = layout::header;

struct Moment {
  const char* change;  // as the shim names it
  const char* at;
  // The base's passed-over line after "its header file ".
  const char* reason;
  bool refused;  // the message is not deleted: the change came before its write
};

void PrintTo(const Moment& m, std::ostream* out) {
  *out << m.change << " at " << m.at;
}

// The real binary in AUTO on the board of the rewrites, in a batch run, with the shim loaded and
// set by `settings`.
class ShimmedRunTest : public PtyTest {
 protected:
  void SetUp() override {
    PtyTest::SetUp();
    writeBoard(dir / "board", rewrittenBoard());
    writeConfiguration(
        dir / "postsift.cfg",
        {.boardDirectory = directoryOf(dir / "board"), .actionMode = "AUTO", .users = {"SPAM"}});
  }
  PtyOptions shimmed(std::vector<std::string> settings) const {
    settings.push_back(std::string("LD_PRELOAD=") + POSTSIFT_BOARD_CHANGE_SHIM);
    settings.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    return {.outputToPipe = true, .input = "", .environment = settings};
  }
  fs::path headers() const { return dir / "board" / "msgs" / "GENERAL.hdr"; }
};

class DeletionMomentTest : public ShimmedRunTest, public ::testing::WithParamInterface<Moment> {};

TEST_P(DeletionMomentTest, TheBitLandsOnlyOnTheMessageJudged) {
  const Moment& m = GetParam();
  PtyRun run(dir, shimmed({std::string("POSTSIFT_CHANGE=") + m.change,
                           std::string("POSTSIFT_CHANGE_AT=") + m.at,
                           "POSTSIFT_CHANGE_FILE=" + headers().string()}));
  ASSERT_EQ(run.finish(), 10) << run.errors();

  // Every bit set in the file is on a record some journal line was written for.
  std::set<std::uint64_t> judged;
  for (const DeletionEntry& e : journalEntries(dir / kDeletionLogName))
    if (e.baseNumber == 1) judged.insert(e.check);
  const std::vector<std::uint8_t> now = readFile(headers());
  int deletedThere = 0;
  for (std::size_t r = 0; r < now.size() / h::kSize; ++r) {
    const std::span<const std::uint8_t> record(now.data() + r * h::kSize, h::kSize);
    if ((record[h::kStatusOffset] & h::kDeletedBit) == 0) continue;
    ++deletedThere;
    EXPECT_TRUE(judged.contains(recordCheck(record))) << "record " << r << " was never judged";
  }
  // The first message from SPAM (message #2) is the one the change met.
  const std::string output = run.output();
  if (m.refused) {
    EXPECT_EQ(deletedThere, 0);
    EXPECT_EQ(output.find("Deleting Message #2\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Message #2 changed while it was shown; not deleted"), std::string::npos)
        << output;
    EXPECT_NE(run.errors().find("postsift: base #1 message #2 changed while it was shown; not "
                                "deleted\n"),
              std::string::npos)
        << run.errors();
  } else {
    EXPECT_EQ(deletedThere, 1);
    EXPECT_NE(output.find("Deleting Message #2\n"), std::string::npos) << output;
  }
  EXPECT_NE(
      run.errors().find(std::string("postsift: base #1 passed over: its header file ") + m.reason),
      std::string::npos)
      << run.errors();
  EXPECT_EQ(run.errors().find("error"), std::string::npos) << run.errors();
  // The next base is searched as ever.
  EXPECT_EQ(headerStatuses(dir / "board" / "msgs" / "LATER.hdr"), (std::vector<int>{1}));
}

const char* const kShorter = "is shorter than when its search began";
const char* const kReplaced = "was replaced during the search";

INSTANTIATE_TEST_SUITE_P(
    Board, DeletionMomentTest,
    ::testing::Values(Moment{"pack", "journal", kShorter, true},
                      Moment{"cut", "journal", kShorter, true},
                      Moment{"rename", "journal", kReplaced, true},
                      // After the write: the judged message keeps its bit where the board moves
                      // it, and the walk ends at the next message.
                      Moment{"pack", "report", kShorter, false},
                      Moment{"cut", "report", kShorter, false},
                      Moment{"rename", "report", kReplaced, false}),
    [](const auto& info) {
      return std::string(info.param.change) + "_at_" + std::string(info.param.at);
    });

// The header file turned into a link to a file outside the board (with the board's very bytes,
// so that every check passes there) at a moment of the deletion, by someone who may write the
// board's folder: nothing is written through it, and the base is passed over. Right after the
// journal line, the message is not deleted; as its report is written, the bit is in the board's
// own file already.
class LinkedMomentTest : public ShimmedRunTest,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(LinkedMomentTest, NothingIsWrittenThroughALinkPutInTheHeadersPlace) {
  const bool refused = std::string(GetParam()) == "journal";
  const fs::path outside = dir / "outside.hdr";
  fs::copy_file(headers(), outside);
  const std::vector<std::uint8_t> before = readFile(outside);
  PtyRun run(dir, shimmed({"POSTSIFT_CHANGE=link", std::string("POSTSIFT_CHANGE_AT=") + GetParam(),
                           "POSTSIFT_CHANGE_FILE=" + headers().string(),
                           "POSTSIFT_CHANGE_TARGET=" + outside.string()}));
  ASSERT_EQ(run.finish(), 10) << run.errors();
  EXPECT_EQ(readFile(outside), before);
  const std::vector<int> board = headerStatuses(headers().string() + ".kept");
  ASSERT_EQ(board.size(), 3u);
  EXPECT_EQ(board[1] & 1, refused ? 0 : 1);
  EXPECT_EQ(board[2] & 1, 0);
  EXPECT_NE(
      run.errors().find(std::string("postsift: base #1 passed over: its header file ") + kReplaced),
      std::string::npos)
      << run.errors();
  EXPECT_EQ(
      run.output().find("Message #2 changed while it was shown; not deleted") != std::string::npos,
      refused)
      << run.output();
  EXPECT_EQ(headerStatuses(dir / "board" / "msgs" / "LATER.hdr"), (std::vector<int>{1}));
}

INSTANTIATE_TEST_SUITE_P(Board, LinkedMomentTest, ::testing::Values("journal", "report"),
                         [](const auto& info) { return std::string("at_") + info.param; });

// What a host's write may do short of failing, planted on the first write to a file: the
// program writes the rest, or tries again, and the run is as without it.
struct PlantedWrite {
  const char* file;  // the end of its path
  const char* fault;
};

void PrintTo(const PlantedWrite& p, std::ostream* out) {
  *out << p.fault << " on " << p.file;
}

class PlantedWriteTest : public ShimmedRunTest,
                         public ::testing::WithParamInterface<PlantedWrite> {};

TEST_P(PlantedWriteTest, TheWriteIsMadeWholeOnce) {
  const PlantedWrite& p = GetParam();
  PtyRun run(dir, shimmed({std::string("POSTSIFT_FAULT=") + p.fault,
                           std::string("POSTSIFT_FAULT_FILE=/") + p.file}));
  ASSERT_EQ(run.finish(), 0) << run.errors();
  EXPECT_EQ(run.errors(), "");
  EXPECT_EQ(headerStatuses(dir / "board" / "msgs" / "GENERAL.hdr"), (std::vector<int>{0, 0x41, 1}));
  // Each line whole, on a line of its own.
  EXPECT_EQ(journalEntries(dir / kDeletionLogName).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Host, PlantedWriteTest,
                         ::testing::Values(PlantedWrite{"DELETED.LOG", "short"},
                                           PlantedWrite{"DELETED.LOG", "eintr"},
                                           PlantedWrite{"GENERAL.hdr", "eintr"}),
                         [](const auto& info) {
                           std::string name = std::string(info.param.fault) + "_on_" +
                                              std::string(info.param.file);
                           name.erase(name.find('.'), 1);
                           return name;
                         });

}  // namespace
}  // namespace postsift::testing
