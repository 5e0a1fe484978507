// The board keeps running during a scan: another process writes the header file while the
// prompt waits, and the deletion changes nothing but its own bit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bbs/layout.h"
#include "board_plan/board_plan.h"
#include "support/scenario.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;
namespace h = layout::header;

// Writes `value` at `offset` of `path` from a separate process, in place.
std::string writeByteCommand(const fs::path& path, std::size_t offset, std::uint8_t value) {
  char octal[8];
  std::snprintf(octal, sizeof octal, "\\%03o", value);
  return "printf '" + std::string(octal) + "' | dd of='" + path.string() +
         "' bs=1 seek=" + std::to_string(offset) + " count=1 conv=notrunc status=none";
}

class BoardWriterTest : public ScenarioTest, public ::testing::WithParamInterface<char> {};

TEST_P(BoardWriterTest, WritesOfAnotherProcessDuringThePromptSurvive) {
  const char answer = GetParam();
  auto shown = message("Spam", "All", "subject", {"line"});
  shown.status = 0x20;
  BoardPlan plan{.bases = {BasePlan{.name = "General",
                                    .fileName = "GENERAL",
                                    .messages = {message("Joe", "All", "before"), shown,
                                                 message("Ann", "Bob", "after")}}}};
  writeBoard(dir / "board", plan);
  writeConfiguration("postsift.cfg",
                     {.boardDirectory = directoryOf(dir / "board"), .users = {"SPAM"}});
  const fs::path headers = dir / "board" / "msgs" / "GENERAL.hdr";
  std::vector<std::uint8_t> expected = readFile(headers);

  // While the prompt for message 2 waits, the board marks it (another status bit), edits its
  // subject and a byte the scan never reads, and edits the subject of message 3.
  const std::size_t at = h::kSize;
  const std::vector<std::pair<std::size_t, std::uint8_t>> boardWrites = {
      {at + h::kStatusOffset, 0x20 | 0x40},
      {at + h::kSubjectOffset + 1, 'S'},
      {at + 250, 0x5A},
      {2 * h::kSize + h::kSubjectOffset + 1, 'A'},
      {2 * h::kSize + h::kStatusOffset, 0x08},
  };
  std::string command = "set -e";
  for (const auto& [offset, value] : boardWrites) {
    command += "; " + writeByteCommand(headers, offset, value);
    expected[offset] = value;
  }
  int prompts = 0;
  keyboard.beforeKey = [&] {
    ++prompts;
    EXPECT_EQ(std::system(command.c_str()), 0);
  };
  keyboard.keys = {answer};
  RunResult r = run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(prompts, 1);
  if (answer == 'y') expected[at + h::kStatusOffset] |= 1;
  EXPECT_EQ(readFile(headers), expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, BoardWriterTest, ::testing::Values('y', 'n'),
                         [](const auto& info) { return std::string(1, info.param); });

}  // namespace
}  // namespace postsift::testing
