// The board keeps running during a scan: it writes the header file while the prompt waits.
// The deletion changes nothing but its own bit, and only in the record judged and shown.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bbs/layout.h"
#include "board_plan/board_plan.h"
#include "run/screen_layout.h"
#include "support/error_log.h"
#include "support/header_rewrites.h"
#include "support/scenario.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;
namespace h = layout::header;

#ifndef _WIN32
// Each byte written in place by a second process, as the board writes beside the scan.
void writeFromAnotherProcess(const fs::path& path, const BoardWrites& writes) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = open(path.c_str(), O_WRONLY);
    bool written = fd >= 0;
    for (const auto& [offset, value] : writes)
      written = written && pwrite(fd, &value, 1, static_cast<off_t>(offset)) == 1;
    if (fd >= 0 && close(fd) != 0) written = false;
    _exit(written ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
#endif

struct Case {
  const char* name;
  void (*write)(const fs::path&, const BoardWrites&);
  char answer;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class BoardWriterTest : public ScenarioTest, public ::testing::WithParamInterface<Case> {};

TEST_P(BoardWriterTest, WritesDuringThePromptSurvive) {
  const Case& c = GetParam();
  auto shown = message("Spam", "All", "subject", {"line"});
  shown.status = 0x20;
  writeBoard(dir / "board",
             BoardPlan{.bases = {BasePlan{.name = "General",
                                          .fileName = "GENERAL",
                                          .messages = {message("Joe", "All", "before"), shown,
                                                       message("Ann", "Bob", "after")}}}});
  writeConfiguration("postsift.cfg",
                     {.boardDirectory = directoryOf(dir / "board"), .users = {"SPAM"}});
  const fs::path headers = dir / "board" / "msgs" / "GENERAL.hdr";
  std::vector<std::uint8_t> expected = readFile(headers);

  // While the prompt for message 2 waits, the board marks it (another status bit), edits the
  // subject and status of message 3, and a byte of message 1.
  const std::size_t at = h::kSize;
  const BoardWrites writes = {
      {at + h::kStatusOffset, 0x20 | 0x40},
      {2 * h::kSize + h::kSubjectOffset + 1, 'A'},
      {2 * h::kSize + h::kStatusOffset, 0x08},
      {100, 0x55},
  };
  for (const auto& [offset, value] : writes) expected[offset] = value;
  int prompts = 0;
  keyboard.beforeKey = [&] {
    ++prompts;
    c.write(headers, writes);
  };
  keyboard.keys = {c.answer};
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(prompts, 1);
  if (c.answer == 'y' || c.answer == 'Y') expected[at + h::kStatusOffset] |= 1;
  EXPECT_EQ(readFile(headers), expected);
  EXPECT_TRUE(r.diagnostics.empty()) << r.diagnostics.front();
}

const Case kCases[] = {
#ifndef _WIN32
    {"AnotherProcessInPlaceYes", writeFromAnotherProcess, 'y'},
    {"AnotherProcessInPlaceNo", writeFromAnotherProcess, 'n'},
#endif
    {"WholeFileRewrittenYes", rewriteFile, 'Y'},
};

INSTANTIATE_TEST_SUITE_P(Writers, BoardWriterTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a record that is no longer the one shown ----

class RewriteTest : public ScenarioTest, public ::testing::WithParamInterface<HeaderRewrite> {};

TEST_P(RewriteTest, ARecordChangedWhileShownIsNotDeleted) {
  const HeaderRewrite& c = GetParam();
  // Messages 2 and 3 of the first base and message 1 of the second are asked for; each is
  // answered Y.
  writeBoard(dir / "board", rewrittenBoard());
  writeConfiguration("postsift.cfg",
                     {.boardDirectory = directoryOf(dir / "board"), .users = {"SPAM"}});
  TranscriptCapture transcript;
  sink = &transcript;
  const fs::path headers = dir / "board" / "msgs" / "GENERAL.hdr";
  const fs::path keptName = dir / "board" / "msgs" / "OLD.HDR";
  std::vector<std::uint8_t> expected, expectedKept;
  bool rewritten = false, allowed = true;
  keyboard.beforeKey = [&] {
    if (rewritten) return;
    rewritten = true;
    // The file as it was, under a second name: a bit set on it after a rename would show.
    fs::create_hard_link(headers, keptName);
    allowed = c.write(headers);
    expected = readFile(headers);
    expectedKept = readFile(keptName);
  };
  keyboard.keys = {'y', 'y', 'y'};
  RunResult r = run();
  ASSERT_TRUE(rewritten);
  if (!allowed) GTEST_SKIP() << "the host keeps a file held open from being replaced";
  // A base whose walk ended leaves the search incomplete.
  EXPECT_EQ(r.exitCode, c.reason.empty() ? 0 : 10);
  EXPECT_EQ(r.row(12), "Search for UNWANTED Messages is Complete...");
  EXPECT_EQ(headerStatuses(dir / "board" / "msgs" / "LATER.hdr"), (std::vector<int>{1}))
      << "the next base is searched";
  if (c.reason.empty()) {
    // The board's own status change survives the deletion: 0x42 becomes 0x43.
    expected[h::kSize + h::kStatusOffset] |= 1;
    expected[2 * h::kSize + h::kStatusOffset] |= 1;
    EXPECT_EQ(readFile(headers), expected);
    EXPECT_EQ(r.prompts.size(), 3u);
    EXPECT_TRUE(r.diagnostics.empty());
    return;
  }
  EXPECT_EQ(readFile(headers), expected) << "nothing written to the file the path names";
  EXPECT_EQ(readFile(keptName), expectedKept) << "nothing written to the file held open";
  // Message 3 is never asked for: the walk of the base ended at message 2.
  ASSERT_EQ(r.prompts.size(), 2u);
  EXPECT_EQ(r.prompts[1].trimmedRow(9), "Found Message #1");
  ASSERT_EQ(r.deletionReports.size(), 2u);
  const platform::Screen& refused = r.deletionReports[0];
  EXPECT_EQ(refused.trimmedRow(9), "Message #2 changed while it was shown; not deleted");
  EXPECT_EQ(refused.cell(1, 9).attribute, labelColor);
  EXPECT_EQ(refused.cell(10, 9).attribute, numberColor);
  for (int row = 10; row <= 24; ++row) EXPECT_EQ(refused.trimmedRow(row), "") << row;
  EXPECT_EQ(r.deletionReports[1].trimmedRow(9), "Deleting Message #1");
  // The transcript tells the refusal too, and no deletion of message 2.
  EXPECT_NE(transcript.text.find("Message #2 changed while it was shown; not deleted"),
            std::string::npos)
      << transcript.text;
  EXPECT_EQ(transcript.text.find("Deleting Message #2"), std::string::npos) << transcript.text;
  EXPECT_EQ(r.diagnostics, refusalDiagnostics(c.reason));
}

TEST_F(RewriteTest, AMessageTheBoardDeletedWhileShownIsLeftAsItIs) {
  // While the prompt for message 2 waits, the board sets its deleted bit itself.
  writeBoard(dir / "board", rewrittenBoard());
  writeConfiguration("postsift.cfg",
                     {.boardDirectory = directoryOf(dir / "board"), .users = {"SPAM"}});
  const fs::path headers = dir / "board" / "msgs" / "GENERAL.hdr";
  std::vector<std::uint8_t> expected;
  keyboard.beforeKey = [&] {
    if (!expected.empty()) return;
    rewriteFile(headers, {{h::kSize + h::kStatusOffset, 0x41}});
    expected = readFile(headers);
  };
  keyboard.keys = {'y', 'y', 'y'};
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 0);
  // Message 3 and the next base are still asked for and deleted; message 2 gets no report.
  EXPECT_EQ(r.prompts.size(), 3u);
  ASSERT_EQ(r.deletionReports.size(), 2u);
  EXPECT_EQ(r.deletionReports[0].trimmedRow(9), "Deleting Message #3");
  EXPECT_EQ(r.deletionReports[1].trimmedRow(9), "Deleting Message #1");
  expected[2 * h::kSize + h::kStatusOffset] |= 1;
  EXPECT_EQ(readFile(headers), expected);
  EXPECT_TRUE(r.diagnostics.empty());
  // DELETED.LOG holds no line for the message the board deleted.
  const std::vector<std::uint8_t> journal = readFile("DELETED.LOG");
  const std::string lines(journal.begin(), journal.end());
  EXPECT_EQ(lines.find("\tGeneral\t2\t"), std::string::npos) << lines;
  EXPECT_NE(lines.find("\tGeneral\t3\t"), std::string::npos) << lines;
}

class WalkTest : public ScenarioTest {};

TEST_F(WalkTest, AHeaderFileCutDuringTheWalkEndsTheWalkOfItsBaseOnly) {
  // Message 1 is kept; while its prompt waits the board cuts the file to that one record.
  writeBoard(dir / "board",
             BoardPlan{.bases = {BasePlan{.name = "General",
                                          .fileName = "GENERAL",
                                          .messages = {message("Spam", "All", "one"),
                                                       message("Joe", "All", "two"),
                                                       message("Spam", "All", "three")}},
                                 BasePlan{.name = "Later",
                                          .fileName = "LATER",
                                          .messages = {message("Spam", "All", "later")}}}});
  writeConfiguration("postsift.cfg",
                     {.boardDirectory = directoryOf(dir / "board"), .users = {"SPAM"}});
  const fs::path headers = dir / "board" / "msgs" / "GENERAL.hdr";
  bool cut = false;
  keyboard.beforeKey = [&] {
    if (!cut) fs::resize_file(headers, h::kSize);
    cut = true;
  };
  keyboard.keys = {'n', 'y'};
  TranscriptCapture transcript;
  sink = &transcript;
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 10);
  EXPECT_NE(transcript.text.find(
                "Base #1 General: passed over (its header file is shorter than when its search "
                "began, at message #2 of 3) after 1 message searched (0 already deleted), 0 "
                "deleted, 1 kept\n"
                "Base #2 Later: 1 message searched (0 already deleted), 1 deleted, 0 kept\n"
                "Totals: 2 messages searched in 2 bases (0 already deleted), 1 deleted, 1 kept; 1 "
                "base passed over (its walk ended early).\n" +
                kWayBack +
                "End of run: completed; incomplete: 1 base passed over (its walk ended early).\n"),
            std::string::npos)
      << transcript.text;
  EXPECT_EQ(errorLogText(), logLines({"Date : 3/7/1999", "Program Termination", "Search Incomplete",
                                      kEntrySeparator}));
  EXPECT_EQ(r.prompts.size(), 2u);
  EXPECT_EQ(headerStatuses(headers), (std::vector<int>{0}));
  EXPECT_EQ(headerStatuses(dir / "board" / "msgs" / "LATER.hdr"), (std::vector<int>{1}));
  EXPECT_EQ(r.diagnostics,
            (std::vector<std::string>{"postsift: base #1 passed over: its header file is shorter "
                                      "than when its search began, at message #2 of 3"}));
}

INSTANTIATE_TEST_SUITE_P(Board, RewriteTest, ::testing::ValuesIn(headerRewrites()),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace postsift::testing
