#include "platform/host/shell_word.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace postsift::platform {
namespace {

// What sh makes of the word: the one argument it hands on, as printf shows it.
std::string asShellReadsIt(const std::string& word) {
  const std::string command = "printf '%s|' " + word;
  std::FILE* shell = ::popen(command.c_str(), "r");
  std::string out;
  if (shell == nullptr) return out;
  char chunk[256];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, shell)) > 0;)
    out.append(chunk, got);
  ::pclose(shell);
  return out;
}

TEST(ShellWord, TheShellHandsOnTheWordWholeAndUnchanged) {
  for (const std::string text :
       {"postsift.cfg", "my board.cfg", "it's.cfg", "$HOME/`id`/*.cfg", "a\\b;c&d|e>f", "''", ""}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(asShellReadsIt(shellWord(text)), text + "|");
  }
}

}  // namespace
}  // namespace postsift::platform
