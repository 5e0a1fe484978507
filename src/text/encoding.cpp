/*
 * Steps through UTF-8 text with nextUtf8Character, either to convert it to code page 437 or only
 * to check it, and stops at the first failure.
 */
#include "text/encoding.h"

#include "text/cp437.h"
#include "text/utf8.h"

namespace postsift {

std::optional<std::string> utf8ToCp437(std::string_view text) {
  std::string converted;
  converted.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::optional<char32_t> codePoint = nextUtf8Character(text, at);
    if (!codePoint) return std::nullopt;
    const std::optional<std::uint8_t> byte = cp437Byte(*codePoint);
    // One character without a byte drops everything converted so far, so no partial text is
    // returned.
    if (!byte) return std::nullopt;
    converted += static_cast<char>(*byte);
  }
  return converted;
}

bool isWellFormedUtf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (!nextUtf8Character(text, at)) return false;
  }
  return true;
}

}  // namespace postsift
