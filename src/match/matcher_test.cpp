#include "match/matcher.h"

#include <gtest/gtest.h>

#include <string>

#include "text/normalize.h"

namespace postsift {
namespace {

constexpr std::size_t npos = std::string_view::npos;

TEST(MatcherTest, LettersAndDigitsOfCodePage437) {
  const struct {
    unsigned char c;
    bool word;
  } cases[] = {
      {'0', true},   {'9', true},   {'A', true},   {'Z', true},  {'a', true},
      {'z', true},   {'/', false},  {':', false},  {'@', false}, {'[', false},
      {'`', false},  {'{', false},  {' ', false},  {'-', false}, {'\'', false},
      {'|', false},  {'^', false},  {0x7F, false}, {0x80, true},  // C cedilla
      {0x82, true},                                               // e acute
      {0x9A, true},                                               // U diaeresis
      {0x9B, false},                                              // cent sign
      {0x9F, false},                                              // florin
      {0xA0, true},                                               // a acute
      {0xA5, true},                                               // N tilde
      {0xA6, false},                                              // feminine ordinal
      {0xE0, false},                                              // alpha
      {0xE1, true},                                               // sharp s
      {0xE2, false}, {0xFF, false}, {0x00, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isWordCharacter(c.c), c.word) << int{c.c};
}

TEST(MatcherTest, AWholeWordIsFoundOnlyWhereNoLetterOrDigitTouchesIt) {
  const struct {
    std::string stored, word;
    std::size_t at;  // 0-based in the upper-cased text; npos: not found
  } cases[] = {
      {"Sussex news", "SEX", npos},
      {"Essex", "SEX", npos},
      {"SEX\x82", "SEX", npos},  // an accented letter after it
      {"\xE1sex", "SEX", npos},  // sharp s before it
      {"\x9Bsex", "SEX", 1},     // a cent sign is no letter
      {"sex9", "SEX", npos},
      {"9sex", "SEX", npos},
      {"SEX!", "SEX", 0},
      {"sex-ed class", "SEX", 0},
      {"it ends with sex", "SEX", 13},
      {"sex", "SEX", 0},
      {"Sussex and sex", "SEX", 11},  // the first whole one, after one inside a word
      {"SEXSEX sex", "SEX", 7},
      // A colour code is a gap on either side; a code's own characters are none of the text.
      {"|12SEX", "SEX", 3},
      {"^3SEX", "SEX", 2},
      {"SEX|12", "SEX", 0},
      {"su|12sex", "SEX", 5},
      {"|SEX", "SEX", npos},     // the code takes S and E: the reader sees X
      {"^SEX", "SEX", npos},     // the code takes S
      {"SE^X x sex", "SEX", 7},  // a code inside it is no match at all
      {"|12 apples, 12 pears", "12", 12},
      {"|07", "07", npos},
      // An end of the word that is no letter or digit needs no gap there.
      {"ESSEX!", "SEX!", npos},
      {"SEX!!", "SEX!", 0},
      {"a SPAMMER", " SPAM", npos},
      {"a SPAM.", " SPAM", 1},
      {"xx-", "-", 2},
      {"no such word", "SEX", npos},
      {"anything", "", npos},
      // The character beside the word counts past the 80 searched: the reader sees it.
      {std::string(77, ' ') + "sexy", "SEX", npos},
      {std::string(77, ' ') + "sex!", "SEX", 77},
      {std::string(77, ' ') + "sex", "SEX", 77},
      {std::string(78, ' ') + "sex", "SEX", npos},  // not wholly within the 80
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.stored + "' for '" + c.word + "'");
    const ShortString<80> upper = upcaseText(c.stored);
    EXPECT_EQ(findWholeWord(upper.view(), c.stored, c.word), c.at);
  }
}

}  // namespace
}  // namespace postsift
