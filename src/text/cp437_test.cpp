/*
 * Checks the code page 437 table in both directions. A list of chosen bytes pins known glyphs, a
 * sweep over the 256 bytes ties code point, UTF-8 form and reverse lookup together, and the last
 * test covers ASCII controls and characters without a byte. The UTF-8 forms are read with a small
 * local decoder, so these checks do not lean on text/utf8.h.
 */
#include "text/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace postsift {
namespace {

// Decodes one UTF-8 sequence; 0 when it is not exactly one well-formed character.
char32_t decodeUtf8(std::string_view text) {
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (text.size() != length) return 0;
  // The shifted mask keeps the payload bits of the lead: for three bytes 0x7F >> 3 is 0x0F, so E2
  // 99 A5 goes 0x2, 0x99, 0x2665.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  return c;
}

TEST(Cp437Test, KnownGlyphs) {
  const std::pair<int, char32_t> cases[] = {
      {0, U' '},   {1, U'☺'},        {3, U'♥'},   {7, U'•'},   {10, U'◙'},  {13, U'♪'},
      {26, U'→'},  {27, U'←'},       {31, U'▼'},  {32, U' '},  {65, U'A'},  {126, U'~'},
      {127, U'⌂'}, {128, U'Ç'},      {154, U'Ü'}, {158, U'₧'}, {176, U'░'}, {179, U'│'},
      {201, U'╔'}, {219, U'█'},      {224, U'α'}, {225, U'ß'}, {227, U'π'}, {236, U'∞'},
      {254, U'■'}, {255, U'\u00A0'},
  };
  for (auto [byte, glyph] : cases) {
    EXPECT_EQ(cp437CodePoint(static_cast<std::uint8_t>(byte)), glyph) << byte;
  }
}

TEST(Cp437Test, EveryByteHasItsOwnPrintableGlyphAndMapsBack) {
  std::set<char32_t> seen;
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<std::uint8_t>(byte);
    const char32_t glyph = cp437CodePoint(b);
    // U+00A0, the glyph of byte 255, lies just past the C1 range and passes.
    EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F && !(glyph >= 0x80 && glyph < 0xA0)) << byte;
    EXPECT_EQ(decodeUtf8(cp437Glyph(b)), glyph) << byte;
    if (byte == 0) continue;  // shown as a blank, like 32
    // A glyph shared by two bytes would leave the reverse lookup ambiguous.
    EXPECT_TRUE(seen.insert(glyph).second) << byte;
    EXPECT_EQ(cp437Byte(glyph), b) << byte;
  }
}

TEST(Cp437Test, ReverseTakesAsciiAsItselfAndRefusesWhatTheCodePageLacks) {
  EXPECT_EQ(cp437Byte(U'\t'), 9);
  EXPECT_EQ(cp437Byte(U'\0'), 0);
  EXPECT_EQ(cp437Byte(U'♥'), 3);
  EXPECT_EQ(cp437Byte(U'é'), 0x82);
  EXPECT_EQ(cp437Byte(U'€'), std::nullopt);
  EXPECT_EQ(cp437Byte(U'\u00C0'), std::nullopt);  // À is not in the code page
  EXPECT_EQ(cp437Byte(U'\U0001F600'), std::nullopt);
}

}  // namespace
}  // namespace postsift
