#include "platform/windows/wide_text.h"

#include "platform/cp437.h"

namespace postsift::platform::windows {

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
      // A match below 0x80 is refused too: wideFromCp437 reads those bytes as plain ASCII and
      // controls, so such a byte would come back as another character.
      bytes += byte && *byte >= 0x80 ? static_cast<char>(*byte) : '?';
    }
  }
  return bytes;
}

}  // namespace postsift::platform::windows
