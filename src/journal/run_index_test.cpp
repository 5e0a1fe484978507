#include "journal/run_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "journal/deletion_log.h"

namespace postsift {
namespace {

namespace fs = std::filesystem;

class RunIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    do {
      dir_ = fs::temp_directory_path() / ("postsift-runs-" + std::to_string(random()));
    } while (!fs::create_directory(dir_));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  static std::string line(const std::string& run, const std::string& at, std::uint32_t base,
                          const std::string& why = "\"X\" in From Field") {
    DeletionEntry e;
    e.run = run;
    e.deletedAt = at;
    e.baseNumber = base;
    e.baseName = base == 1 ? "General" : "Local";
    e.messageNumber = 1;
    e.from = "X";
    e.why = why;
    e.hostPath = "/b/GENERAL.hdr";
    return formatDeletionLine(e);
  }
  // Every run of `journal`, as --list would take them.
  std::vector<RunView> runsOf(const std::string& journal, RunIndex& index) {
    const fs::path path = dir_ / "DELETED.LOG";
    std::ofstream(path, std::ios::binary) << journal;
    JournalReader reader;
    EXPECT_TRUE(reader.open(path.string(), false).ok());
    index.read(reader);
    std::vector<RunView> runs;
    for (std::size_t i = 0; i < index.size(); ++i) runs.push_back(index.view(i));
    return runs;
  }

  fs::path dir_;
};

// Runs that interleave, ids and times in no usual form, an older id without milliseconds: each
// run one record, oldest first by the start its id names, its ids and times as written.
TEST_F(RunIndexTest, EachRunIsOneRecordWhateverItsIdAndHowItsLinesStand) {
  const std::string a = "2027-01-03 04:00:01.237 pid 4242";
  const std::string b = "2027-01-03 04:00:01.500 pid 5151";
  const std::string oldId = "2026-12-24 03:00:12 pid 77";
  const std::string odd = "by hand\x01 pid 007";
  std::string journal;
  // a and b write at the same moment, their lines in turn; five more runs stand between a's
  // stretches, more than the few runs of the last lines that are looked at.
  for (int i = 0; i < 3; ++i) {
    journal += line(a, "2027-01-03 04:00:0" + std::to_string(2 + i), 1);
    journal += line(b, "2027-01-03 04:00:03", 2);
  }
  for (int i = 0; i < 5; ++i)
    journal +=
        line("2027-01-03 05:00:0" + std::to_string(i) + ".000 pid 1", "2027-01-03 05:00:00", 1);
  journal += "torn\r\n";
  journal += line(a, "2027-01-03 04:00:01", 2);
  journal += line(oldId, "2026-12-24 03:00:13", 1);
  journal += line(odd, "yesterday", 1) + line(odd, "2027-02-30 00:00:00", 1);
  journal += line("2027-01-03 04:00:01.237 pid 4242 dry run", "2027-01-03 04:00:01", 1);

  RunIndex index;
  const std::vector<RunView> runs = runsOf(journal, index);
  ASSERT_EQ(runs.size(), 10u);
  EXPECT_EQ(runs[0].id, odd) << "no start: first";
  EXPECT_EQ(runs[0].lines, 2);
  EXPECT_EQ(runs[0].first, "2027-02-30 00:00:00") << "kept as written, a day no month has";
  EXPECT_EQ(runs[0].last, "yesterday");
  EXPECT_EQ(runs[1].id, oldId);
  EXPECT_EQ(runs[2].id, a);
  EXPECT_EQ(runs[2].kind, RunKind::kDeletion);
  EXPECT_EQ(runs[2].lines, 4);
  EXPECT_EQ(runs[2].first, "2027-01-03 04:00:01");
  EXPECT_EQ(runs[2].last, "2027-01-03 04:00:04");
  EXPECT_EQ(runs[2].bases,
            (std::vector<std::pair<std::uint32_t, std::string>>{{1, "General"}, {2, "Local"}}));
  // The dry run of the same moment, after it as the journal has them.
  EXPECT_EQ(runs[3].id, a);
  EXPECT_EQ(runs[3].kind, RunKind::kHits);
  EXPECT_EQ(runs[4].id, b);
  EXPECT_EQ(runs[4].lines, 3);
  EXPECT_EQ(runs[9].id, "2027-01-03 05:00:04.000 pid 1");
  EXPECT_EQ(index.understoodLines(), 16);
  EXPECT_EQ(index.notUnderstood(), 1);
  EXPECT_EQ(index.firstNotUnderstood(), 12);
}

// What undeletes set back, told for the deletion run and for each undelete.
TEST_F(RunIndexTest, TheRunsSetBackAreToldWithTheirUndeletes) {
  const std::string d = "2027-01-03 04:00:01.237 pid 4242";
  const std::string e = "2027-01-03 04:10:00.000 pid 99";
  const std::string u1 = "2027-01-04 10:00:00.123 pid 7";
  const std::string u2 = "2027-01-05 10:00:00.456 pid 8";
  const std::string from = std::string(kSetBackFrom);
  std::string journal = line(d, "2027-01-03 04:00:02", 1) + line(d, "2027-01-03 04:00:02", 1) +
                        line(d, "2027-01-03 04:00:03", 2) + line(e, "2027-01-03 04:10:01", 1);
  journal += line(u1 + " undelete", "2027-01-04 10:00:01", 1, from + d);
  journal += line(u2 + " undelete", "2027-01-05 10:00:01", 1, from + d);
  journal += line(u2 + " undelete", "2027-01-05 10:00:02", 2, from + d);
  journal += line(u2 + " undelete", "2027-01-05 10:00:02", 1, from + e);
  journal += line(u2 + " undelete", "2027-01-05 10:00:03", 1, from + "1990-01-01 00:00:00 pid 1");

  RunIndex index;
  const std::vector<RunView> runs = runsOf(journal, index);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].id, d);
  EXPECT_EQ(runs[0].setBack, 3);
  EXPECT_EQ(runs[0].setBackRuns, 2);
  EXPECT_EQ(runs[0].lastSetBackAt, "2027-01-05 10:00:02");
  EXPECT_EQ(runs[0].lastSetBackBy, u2);
  EXPECT_EQ(runs[1].id, e);
  EXPECT_EQ(runs[1].setBack, 1);
  EXPECT_EQ(runs[1].setBackRuns, 1);
  EXPECT_EQ(runs[2].id, u1);
  EXPECT_EQ(runs[2].kind, RunKind::kUndelete);
  EXPECT_EQ(runs[2].runsSetBack, 1);
  EXPECT_EQ(runs[2].setBackOf, d);
  EXPECT_EQ(runs[2].setBack, 0);
  EXPECT_EQ(runs[3].id, u2);
  EXPECT_EQ(runs[3].lines, 4);
  EXPECT_EQ(runs[3].runsSetBack, 3) << "a run of another journal counts too";
}

}  // namespace
}  // namespace postsift
