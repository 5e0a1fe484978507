/*
 * Runs a table of argument vectors through commandLineArguments, and through it splitArguments,
 * and compares the pieces with those expected; a failing case prints its argv.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace postsift::platform {
namespace {

using Arguments = std::vector<std::string>;

TEST(CommandLineTest, SplitsAtEveryCharacterUpToCode32AndDropsEmptyPieces) {
  const struct {
    // Holds exactly argc pointers with no null pointer after them, so the code under test must
    // stop by count.
    std::vector<const char*> argv;
    Arguments expected;
  } cases[] = {
      {{"postsift"}, {}},
      {{"postsift", "my.cfg"}, {"my.cfg"}},
      {{"postsift", "a.cfg", "b.cfg"}, {"a.cfg", "b.cfg"}},
      {{"postsift", "my board.cfg"}, {"my", "board.cfg"}},  // no quoting
      {{"postsift",
        "\ta\x01"
        "b\x1f c  "},
       {"a", "b", "c"}},
      {{"postsift", ""}, {}},
      {{"postsift", "  ", "x"}, {"x"}},
      {{"postsift", "\xe4\xf6"}, {"\xe4\xf6"}},  // bytes above 127 are ordinary characters
  };
  for (const auto& c : cases) {
    EXPECT_EQ(commandLineArguments(static_cast<int>(c.argv.size()), c.argv.data()), c.expected)
        << ::testing::PrintToString(c.argv);
  }
}

}  // namespace
}  // namespace postsift::platform
