#include "text/encoding.h"

#include <gtest/gtest.h>

namespace postsift {
namespace {

TEST(Utf8ToCp437, ConvertsOnlyWellFormedTextWithACp437FormForEveryCharacter) {
  constexpr bool kWellFormed = true;
  struct Case {
    std::string_view utf8;
    std::optional<std::string> cp437;
    bool wellFormed = kWellFormed;
  } cases[] = {
      {"J\xC3\xB6rg", "J\x94rg"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e",
       "Gr\x81\xE1"
       "e"},
      {"\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97", "\xC9\xCD\xBB"},  // box drawing
      {"\xE2\x98\xBA", "\x01"},                                  // a glyph of a control code
      {"\xC2\xA0", "\xFF"},
      {"plain ASCII\t|09", "plain ASCII\t|09"},
      {"", ""},
      // No code page 437 form: the euro sign, a letter beyond it, a character beyond the BMP.
      {"J\xC3\xB6rg \xE2\x82\xAC", std::nullopt},
      {"\xC5\x81"
       "odz",
       std::nullopt},
      {"\xF0\x9F\x98\x80", std::nullopt},
      // Not UTF-8: code page 437 already, a cut sequence, overlong forms, a surrogate.
      {"J\x94rg", std::nullopt, !kWellFormed},
      {"J\xC3", std::nullopt, !kWellFormed},
      {"\xE2\x95", std::nullopt, !kWellFormed},
      {"\xC0\xAF", std::nullopt, !kWellFormed},
      {"\xE0\x80\xAF", std::nullopt, !kWellFormed},
      {"\xF0\x80\x80\xAF", std::nullopt, !kWellFormed},
      {"\xED\xA0\x80", std::nullopt, !kWellFormed},
      {"\xF4\x90\x80\x80", std::nullopt, !kWellFormed},
      {"\xC3\xB6\x80", std::nullopt, !kWellFormed},  // a stray continuation byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8ToCp437(c.utf8), c.cp437) << c.utf8;
    EXPECT_EQ(isWellFormedUtf8(c.utf8), c.wellFormed) << c.utf8;
  }
}

}  // namespace
}  // namespace postsift
