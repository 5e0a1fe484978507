/*
 * Runs parseCount over a table of spellings and checks that it returns a number from 0 to 255 or
 * nothing at all.
 */
#include "run/configuration.h"

#include <gtest/gtest.h>

namespace postsift {
namespace {

// Empty or all-blank text is 0, but a sign or a "$" with no digit after it is refused. Blanks are
// dropped only at the ends, so "+ 2" fails.
TEST(ParseCount, PlainNumbersFrom0To255Only) {
  constexpr std::nullopt_t kRefused = std::nullopt;
  struct Case {
    const char* text;
    std::optional<int> count;
  } cases[] = {
      {"2", 2},
      {"  2", 2},
      {"2 ", 2},
      {"\t2\t ", 2},
      {"+2", 2},
      {"02", 2},
      {"0000000000000000000002", 2},
      {"$2", 2},
      {"$a", 10},
      {"$0A", 10},
      {"+$ff", 255},
      {"255", 255},
      {"0", 0},
      {"", 0},  // an empty count line: an empty list
      {"   ", 0},
      {"256", kRefused},
      {"259", kRefused},  // no longer cut to its low 8 bits
      {"$100", kRefused},
      {"4294967299", kRefused},
      {"-1", kRefused},
      {"-0", kRefused},
      {"+-2", kRefused},
      {"2x", kRefused},
      {"2 3", kRefused},
      {"+ 2", kRefused},
      {"one", kRefused},
      {"x", kRefused},
      {"+", kRefused},
      {"$", kRefused},
      {"$g", kRefused},
      {"2.0", kRefused},
      {"\v2", kRefused},
  };
  for (const Case& c : cases) {
    const std::optional<std::uint8_t> count = parseCount(c.text);
    // The count is widened to int so that it compares with the int column of the table.
    const std::optional<int> got = count ? std::optional<int>(*count) : std::nullopt;
    EXPECT_EQ(got, c.count) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace postsift
