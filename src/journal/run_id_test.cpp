/*
 * Checks how a run id is written, how text from the command line names a run, and the key by which
 * runs sort. The naming test walks a table of wanted text, run id and expected answer, over one id
 * to the millisecond and one to the second. No clock or process is read: each id is literal text
 * or built from fixed values.
 */
#include "journal/run_id.h"

#include <gtest/gtest.h>

namespace postsift {
namespace {

TEST(RunIdTest, HowAnIdOrItsStartNamesARun) {
  const std::string run = "2027-01-03 04:00:01.237 pid 4242";
  const std::string old = "2027-01-03 04:00:01 pid 4242";  // an older journal's, to the second
  const struct {
    const char* wanted;
    // A reference, so `run` and `old` above must outlive the table.
    const std::string& run;
    RunNaming naming;
  } cases[] = {
      {"2027-01-03 04:00:01.237 pid 4242", run, RunNaming::kExactly},
      {"2027-01-03 04:00:01 pid 4242", old, RunNaming::kExactly},
      // The start of the id, to any character.
      {"2027-01-03 04:00:01.237", run, RunNaming::kInPart},
      {"2027-01-03 04", run, RunNaming::kInPart},
      {"2027-01-03 04:00:01", old, RunNaming::kInPart},
      {"2027", run, RunNaming::kInPart},
      // Its time without the milliseconds, with its whole process id.
      {"2027-01-03 04:00:01 pid 4242", run, RunNaming::kInPart},
      // A process id is whole: pid 42 is not the start of pid 4242.
      {"2027-01-03 04:00:01.237 pid 42", run, RunNaming::kNot},
      {"2027-01-03 04:00:01 pid 42", run, RunNaming::kNot},
      {"2027-01-03 04:00:01 pid 42", old, RunNaming::kNot},
      {"2027-01-03 04:00:01.2 pid 4242", run, RunNaming::kNot},
      {"2027-01-03 04:00:01.237 pid 4242", old, RunNaming::kNot},
      {"2027-01-03 04:00:02", run, RunNaming::kNot},
      {"", run, RunNaming::kNot},
      {"pid 4242", run, RunNaming::kNot},
  };
  for (const auto& c : cases) {
    // The rows share one expectation, so the trace tells which row failed.
    SCOPED_TRACE(std::string(c.wanted) + " / " + c.run);
    EXPECT_EQ(howNamed(c.wanted, c.run), c.naming);
  }
}

TEST(RunIdTest, RunsSortByTheirStartWithOrWithoutMilliseconds) {
  EXPECT_EQ(runStartKey("2027-01-03 04:00:01.237 pid 4242"), "2027-01-03 04:00:01.237");
  EXPECT_EQ(runStartKey("2027-01-03 04:00:01 pid 4242"), "2027-01-03 04:00:01.000");
  EXPECT_EQ(runStartKey("2027-01-03 04:00:01.237 pid 4242 dry run"), "2027-01-03 04:00:01.237");
  // The process id is no part of the key: .000 comes before .001 although pid 9 is above pid 1.
  EXPECT_LT(runStartKey("2027-01-03 04:00:01 pid 9"), runStartKey("2027-01-03 04:00:01.001 pid 1"));
  EXPECT_EQ(runStartKey("a run of someone's own"), "");
}

TEST(RunIdTest, TheIdOfARunToTheMillisecond) {
  // The date is given as month, day, year.
  EXPECT_EQ(runIdText({{1, 3, 2027}, 4, 0, 1, 237}, 4242), "2027-01-03 04:00:01.237 pid 4242");
}

}  // namespace
}  // namespace postsift
