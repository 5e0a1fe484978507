/*
 * Checks the command prompt's quoting: blanks and & stay as they are.
 */
#include "platform/host/shell_word.h"

#include <gtest/gtest.h>

namespace postsift::platform {
namespace {

TEST(ShellWord, TheCommandPromptTakesTheWordWholeInDoubleQuotes) {
  EXPECT_EQ(shellWord("D.CFG"), "\"D.CFG\"");
  EXPECT_EQ(shellWord("C:\\BBS\\my board & co.cfg"), "\"C:\\BBS\\my board & co.cfg\"");
  // The inner quote is dropped, not escaped.
  EXPECT_EQ(shellWord("a\"b"), "\"ab\"");
}

}  // namespace
}  // namespace postsift::platform
