#include "run/way_back.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace postsift {
namespace {

using platform::HostShell;

TEST(WayBackTest, AnArgumentIsQuotedOnlyWhereAShellWouldTakeItForMore) {
  const struct {
    std::string argument;
    HostShell shell;
    std::string quoted;
  } cases[] = {
      {"postsift.cfg", HostShell::kPosix, "postsift.cfg"},
      {"/srv/bbs-2/post_sift+1.cfg", HostShell::kPosix, "/srv/bbs-2/post_sift+1.cfg"},
      {"-odd.cfg", HostShell::kPosix, "-odd.cfg"},  // the word after --config is the path
      {"/srv/my bbs/postsift.cfg", HostShell::kPosix, "'/srv/my bbs/postsift.cfg'"},
      {"sysop's.cfg", HostShell::kPosix, "'sysop'\\''s.cfg'"},
      {"$HOME/`x`/\"y\"\\z!*?", HostShell::kPosix, "'$HOME/`x`/\"y\"\\z!*?'"},
      {"~/postsift.cfg", HostShell::kPosix, "'~/postsift.cfg'"},
      {"C:\\BBS\\POSTSIFT.CFG", HostShell::kPosix, "'C:\\BBS\\POSTSIFT.CFG'"},
      {"caf\xC3\xA9.cfg", HostShell::kPosix, "'caf\xC3\xA9.cfg'"},
      {"", HostShell::kPosix, "''"},
      {"C:\\BBS\\POSTSIFT.CFG", HostShell::kCommandPrompt, "C:\\BBS\\POSTSIFT.CFG"},
      {"D:\\My BBS\\POSTSIFT.CFG", HostShell::kCommandPrompt, "\"D:\\My BBS\\POSTSIFT.CFG\""},
      // A backslash before the closing quote would take it for a quote of the path.
      {"D:\\My BBS\\", HostShell::kCommandPrompt, "\"D:\\My BBS\\\\\""},
      {"a\"b", HostShell::kCommandPrompt, "\"a\\\"b\""},
      {"a\\\"b", HostShell::kCommandPrompt, "\"a\\\\\\\"b\""},
      {"R&D (old).cfg", HostShell::kCommandPrompt, "\"R&D (old).cfg\""},
      {"sysop's.cfg", HostShell::kCommandPrompt, "\"sysop's.cfg\""},
      {"", HostShell::kCommandPrompt, "\"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(quotedForShell(c.argument, c.shell), c.quoted);
  }
}

// The one argument Windows programs take from `line` (CommandLineToArgvW's rules: 2n
// backslashes before a quote are n and the quote opens or closes, 2n + 1 are n and a quote of
// the text; other backslashes are themselves); nothing when the line holds more than one.
std::optional<std::string> windowsArgument(std::string_view line) {
  std::string argument;
  bool quoted = false;
  for (std::size_t at = 0; at < line.size();) {
    std::size_t backslashes = 0;
    while (at < line.size() && line[at] == '\\') ++backslashes, ++at;
    if (at < line.size() && line[at] == '"') {
      argument.append(backslashes / 2, '\\');
      if (backslashes % 2 == 1) {
        argument += '"';
      } else {
        quoted = !quoted;
      }
      ++at;
      continue;
    }
    argument.append(backslashes, '\\');
    if (at == line.size()) break;
    if ((line[at] == ' ' || line[at] == '\t') && !quoted) return std::nullopt;
    argument += line[at++];
  }
  return argument;
}

TEST(WayBackTest, AWindowsProgramTakesTheQuotedArgumentBackWhole) {
  for (const std::string argument :
       {"D:\\My BBS\\POSTSIFT.CFG", "D:\\My BBS\\", "D:\\My BBS\\\\", "\\\\server\\share\\p.cfg",
        "a\"b", "a\\\"b", "a\\\\\"b c", "\"", "\\", " ", "tab\there", "R&D|<x>^(y)"}) {
    SCOPED_TRACE(argument);
    EXPECT_EQ(windowsArgument(quotedForShell(argument, HostShell::kCommandPrompt)), argument);
  }
}

}  // namespace
}  // namespace postsift
