// The board keeps running during a scan: it writes the header file while the prompt waits,
// and the deletion changes nothing but its own bit.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <string>
#include <utility>
#include <vector>

#include "bbs/layout.h"
#include "board_plan/board_plan.h"
#include "support/scenario.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;
namespace h = layout::header;

using BoardWrites = std::vector<std::pair<std::size_t, std::uint8_t>>;

// The whole file read, changed and written again by this process.
void rewriteFile(const fs::path& path, const BoardWrites& writes) {
  auto bytes = readFile(path);
  for (const auto& [offset, value] : writes) bytes.at(offset) = value;
  writeFile(path, bytes);
}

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

  // While the prompt for message 2 waits, the board marks it (another status bit), edits its
  // subject and a byte the scan never reads, edits the subject and status of message 3, and a
  // byte of message 1.
  const std::size_t at = h::kSize;
  const BoardWrites writes = {
      {at + h::kStatusOffset, 0x20 | 0x40},
      {at + h::kSubjectOffset + 1, 'S'},
      {at + 250, 0x5A},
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

}  // namespace
}  // namespace postsift::testing
