/*
 * Checks that commandLineArguments drops the program name and hands on the rest byte for byte,
 * blanks, control bytes and empty arguments included.
 */
#include "platform/host/command_line.h"

#include <gtest/gtest.h>

namespace postsift::platform {
namespace {

using Arguments = std::vector<std::string>;

TEST(CommandLineTest, EveryArgumentIsTakenWholeAsTheShellGaveIt) {
  const struct {
    std::vector<const char*> argv;
    Arguments expected;
  } cases[] = {
      {{"postsift"}, {}},
      {{"postsift", "my.cfg"}, {"my.cfg"}},
      {{"postsift", "a.cfg", "b.cfg"}, {"a.cfg", "b.cfg"}},
      {{"postsift", "/srv/my bbs/postsift.cfg"}, {"/srv/my bbs/postsift.cfg"}},
      {{"postsift",
        "\ta\x01"
        "b\x1f c  "},
       {"\ta\x01"
        "b\x1f c  "}},
      {{"postsift", ""}, {""}},
      {{"postsift", "  ", "x"}, {"  ", "x"}},
      {{"postsift", "\xe4\xf6"}, {"\xe4\xf6"}},
  };
  for (const auto& c : cases) {
    // These lists have no closing null pointer, so the function must stop by argc alone.
    EXPECT_EQ(commandLineArguments(static_cast<int>(c.argv.size()), c.argv.data()), c.expected)
        << ::testing::PrintToString(c.argv);
  }
  // Without even a program name, the null argv must not be read.
  EXPECT_EQ(commandLineArguments(0, nullptr), Arguments{});
}

}  // namespace
}  // namespace postsift::platform
