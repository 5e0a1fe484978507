/*
 * Converts between UTF-16 units held in wchar_t and code page 437 or UTF-8 bytes. No conversion
 * reports failure: a replacement character stands in for what cannot be carried over. Units are
 * read through char16_t and surrogate pairs are handled by hand, so the code does not depend on
 * the width of wchar_t.
 */
#include "text/wide_text.h"

#include "text/cp437.h"
#include "text/utf8.h"

namespace postsift {

std::wstring wideFromCp437(std::string_view bytes) {
  std::wstring text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    // Every code page 437 character lies in the Basic Multilingual Plane: one UTF-16 unit.
    text += static_cast<wchar_t>(byte < 0x80 ? char32_t{byte} : cp437CodePoint(byte));
  }
  return text;
}

std::string cp437FromWide(std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = static_cast<char16_t>(text[i]);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
      ++i;  // a character beyond the plane: one '?' for the pair
      bytes += '?';
    } else if (unit < 0x80) {
      bytes += static_cast<char>(unit);
    } else {
      const std::optional<std::uint8_t> byte = cp437Byte(unit);
      // A result below 0x80 is the glyph of a control code or DEL, such as U+2665 for byte 3.
      // Written as that byte it would read back as a control, so it becomes '?' too.
      bytes += byte && *byte >= 0x80 ? static_cast<char>(*byte) : '?';
    }
  }
  return bytes;
}

std::wstring wideFromUtf8(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t c = 0xFFFD;
    if (const std::optional<char32_t> next = nextUtf8Character(text, at)) {
      c = *next;
    } else {
      // The failed read did not advance, so each ill-formed byte is passed here and gives its own
      // U+FFFD.
      ++at;
    }
    if (c >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600, whose upper and lower ten bits, 0x3D and 0x200, give D83D
      // DE00.
      c -= 0x10000;
      wide += static_cast<wchar_t>(0xD800 + (c >> 10));
      wide += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    } else {
      wide += static_cast<wchar_t>(c);
    }
  }
  return wide;
}

std::string utf8FromWide(std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = static_cast<char16_t>(text[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      const char32_t low = static_cast<char16_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    // A surrogate still here found no partner. The unit after it was not consumed, so D83D
    // followed by 'A' gives U+FFFD and then 'A'.
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    appendUtf8(bytes, c);
  }
  return bytes;
}

}  // namespace postsift
