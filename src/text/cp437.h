// Code page 437: the glyph the PC text console shows for each byte, in Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace postsift {

// The code point of the glyph shown for `byte`; byte 0 shows as a blank.
char32_t cp437CodePoint(std::uint8_t byte);
// The same glyph encoded as UTF-8 (1 to 3 bytes).
std::string_view cp437Glyph(std::uint8_t byte);
// The byte whose glyph is `codePoint`. ASCII code points, control codes included, stand for
// themselves; U+0000 and U+0020 are both blanks but give their own bytes.
std::optional<std::uint8_t> cp437Byte(char32_t codePoint);

}  // namespace postsift
