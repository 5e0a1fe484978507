// Lines broken at their blanks: never past the width, never inside a word that fits a line.
#include "platform/console/line_wrap.h"

#include <gtest/gtest.h>

namespace postsift::platform {
namespace {

using Lines = std::vector<std::string>;

TEST(WrapAtBlanks, BreaksAtTheLastBlankThatFits) {
  struct Case {
    std::string text;
    std::size_t columns;
    Lines lines;
  } cases[] = {
      {"", 10, {}},
      {"   ", 10, {}},
      {"fits exactly", 12, {"fits exactly"}},
      {"one too long", 11, {"one too", "long"}},
      {"a b c d", 3, {"a b", "c d"}},
      {"blanks  between   words ", 9, {"blanks", "between", "words"}},
      {"  leading blanks", 20, {"leading blanks"}},
      {"a wordlongerthanaline here", 6, {"a", "wordlo", "ngerth", "analin", "e here"}},
      // A character beyond ASCII is one column, its bytes never split.
      {"\xC3\xBC\xC3\xBC\xC3\xBC \xC3\xBC", 4, {"\xC3\xBC\xC3\xBC\xC3\xBC", "\xC3\xBC"}},
      {"\xC3\xBC\xC3\xBC\xC3\xBC", 2, {"\xC3\xBC\xC3\xBC", "\xC3\xBC"}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrapAtBlanks(c.text, c.columns), c.lines) << c.text;
}

TEST(WrapAtBlanks, TheTotalsOfARunFitAConsoleLine) {
  const std::string totals =
      "Totals: 1216 messages searched in 2 bases (3 already deleted), 3 deleted, 1 kept; 1 base "
      "skipped, 1 passed over.";
  EXPECT_EQ(wrapAtBlanks(totals, 79),
            (Lines{"Totals: 1216 messages searched in 2 bases (3 already deleted), 3 deleted, 1",
                   "kept; 1 base skipped, 1 passed over."}));
}

// Below the screen each line is broken to one column less than the terminal is wide, whatever
// its width, and every line ends in CR LF.
TEST(BelowTheScreen, EachLineFitsTheWidthGiven) {
  const Lines lines{"Private mail was not searched.", "Totals: 2 messages searched in 1 base."};
  EXPECT_EQ(belowTheScreen(lines, 80),
            "Private mail was not searched.\r\nTotals: 2 messages searched in 1 base.\r\n");
  EXPECT_EQ(belowTheScreen(lines, 20),
            "Private mail was\r\nnot searched.\r\nTotals: 2 messages\r\nsearched in 1 base.\r\n");
  EXPECT_EQ(belowTheScreen({"ab cd"}, 1), "a\r\nb\r\nc\r\nd\r\n");
  EXPECT_EQ(belowTheScreen({}, 80), "");
}

}  // namespace
}  // namespace postsift::platform
