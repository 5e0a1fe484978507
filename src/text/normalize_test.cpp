/*
 * Pins colour-code removal and upper-casing by example: the order of the two passes, codes cut
 * short by the end of the text, and the 255 and 80 character limits.
 */
#include "text/normalize.h"

#include <gtest/gtest.h>

#include <string>

namespace postsift {
namespace {

// The order shows in "|^12": the pipe takes "^1" and leaves "2", while a caret pass run first
// would leave "|2" and then nothing.
TEST(StripColorCodes, RemovesPipeCodesBeforeCaretCodes) {
  struct Case {
    std::string input, expected;
  } cases[] = {
      {"abc", "abc"},  {"|14Hello", "Hello"}, {"Hi|0", "Hi"},          {"Hi|", "Hi"},
      {"||123", "23"}, {"A|B|CD", "ACD"},     {"50|50 off", "50 off"}, {"^AHello", "Hello"},
      {"x^", "x"},     {"^^A", "A"},          {"|^12", "2"},           {"^|12x", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(stripColorCodes(c.input).str(), c.expected) << c.input;
}

TEST(StripColorCodes, KeepsTextWithoutCodesUpTo255) {
  const std::string text(300, 'q');
  EXPECT_EQ(stripColorCodes(text).str(), text.substr(0, 255));
}

TEST(StripColorCodes, TellsWhereEachKeptCharacterStood) {
  using Kept = std::vector<std::size_t>;
  // The code fills positions 3 to 5, so the kept ones jump from 2 to 6.
  EXPECT_EQ(keptByStripColorCodes("at |12casino"), (Kept{0, 1, 2, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(keptByStripColorCodes("^|12x"), Kept{});
  EXPECT_EQ(keptByStripColorCodes("|^12"), Kept{3});
  EXPECT_EQ(keptByStripColorCodes(std::string(300, 'q')).size(), 255u);
}

// '`' and '{' sit just outside a to z, so they catch a range one too wide.
TEST(UpcaseText, ChangesOnlyAsciiLettersAndKeeps80) {
  EXPECT_EQ(upcaseText("hello").str(), "HELLO");
  EXPECT_EQ(upcaseText("Joe Smith-3").str(), "JOE SMITH-3");
  EXPECT_EQ(upcaseText(std::string(100, 'a')).str(), std::string(80, 'A'));
  EXPECT_EQ(upcaseText(std::string(81, 'b')).size(), 80u);
  EXPECT_EQ(upcaseText("").str(), "");
  // Code page letters such as 0x84 (a umlaut) and control bytes stay as they are.
  EXPECT_EQ(upcaseText("\x84\x01z{`").str(), "\x84\x01Z{`");
}

}  // namespace
}  // namespace postsift
