// The board rewrites a base's header file while the prompt for a message waits: the real
// binary on a terminal deletes only the message shown, tells any other outcome on the screen
// and on standard error, and searches on in the next base.
#include <gtest/gtest.h>

#include <filesystem>

#include "bbs/layout.h"
#include "board_plan/board_plan.h"
#include "support/header_rewrites.h"
#include "terminal/pty_run.h"
#include "terminal/pty_test.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;
namespace h = layout::header;

using namespace ansi;

class ChangedRecordTest : public PtyTest, public ::testing::WithParamInterface<HeaderRewrite> {};

TEST_P(ChangedRecordTest, YesDeletesOnlyTheMessageShown) {
  const HeaderRewrite& c = GetParam();
  writeBoard(dir / "board", rewrittenBoard());
  writeConfiguration(dir / "postsift.cfg",
                     {.boardDirectory = directoryOf(dir / "board"), .users = {"SPAM"}});
  const fs::path headers = dir / "board" / "msgs" / "GENERAL.hdr";
  PtyRun run(dir, {});
  const EmulatedTerminal& t = run.terminal();
  const auto shows = [&](int row, const std::string& text) {
    return run.waitUntil([&] { return t.rowText(row) == text; });
  };

  ASSERT_TRUE(shows(15, "Delete Message #2 (Y/N) ?")) << t.rowText(15);
  ASSERT_TRUE(c.write(headers));
  std::vector<std::uint8_t> expected = readFile(headers);
  run.send("y");
  if (c.reason.empty()) {
    ASSERT_TRUE(shows(9, "Deleting Message #2")) << t.rowText(9);
    ASSERT_TRUE(shows(15, "Delete Message #3 (Y/N) ?")) << t.rowText(15);
    run.send("y");
    expected[h::kSize + h::kStatusOffset] |= 1;
    expected[2 * h::kSize + h::kStatusOffset] |= 1;
  } else {
    ASSERT_TRUE(shows(9, "Message #2 changed while it was shown; not deleted")) << t.rowText(9);
    EXPECT_EQ(t.cell(1, 9).foreground, kLightBlue);
    EXPECT_EQ(t.cell(10, 9).foreground, kLightCyan);
    for (int row = 10; row <= 24; ++row) EXPECT_EQ(t.rowText(row), "") << row;
  }
  // Message 1 of the next base.
  ASSERT_TRUE(shows(7, "Searching #2 Later for UNWANTED Messages...")) << t.rowText(7);
  ASSERT_TRUE(shows(15, "Delete Message #1 (Y/N) ?")) << t.rowText(15);
  run.send("y");
  // A base whose walk ended leaves the search incomplete.
  ASSERT_EQ(run.finish(), c.reason.empty() ? 0 : 10) << run.errors();
  EXPECT_EQ(t.rowText(12), "Search for UNWANTED Messages is Complete...");
  EXPECT_EQ(readFile(headers), expected);
  EXPECT_EQ(headerStatuses(dir / "board" / "msgs" / "LATER.hdr"), (std::vector<int>{1}));
  std::string errors;
  if (!c.reason.empty()) {
    for (const std::string& line : refusalDiagnostics(c.reason)) errors += line + "\n";
  }
  EXPECT_EQ(run.errors(), errors);
  EXPECT_EQ(fs::exists(dir / "ERRORS.LOG"), !c.reason.empty());
}

INSTANTIATE_TEST_SUITE_P(Board, ChangedRecordTest, ::testing::ValuesIn(headerRewrites()),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace postsift::testing
