// Upper-casing and colour-code removal for the short strings the board stores.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "text/short_string.h"

namespace postsift {

// The first 80 characters of `text`, with only a to z upper-cased.
ShortString<80> upcaseText(std::string_view text);

// `text` without the board's colour codes: "|" with the two characters after it, then
// (in a second pass) "^" with the one character after it.
ShortString<255> stripColorCodes(std::string_view text);

// The positions in `text` of the characters that stripColorCodes keeps, in order.
std::vector<std::size_t> keptByStripColorCodes(std::string_view text);

template <std::size_t N>
ShortString<80> upcaseText(const ShortString<N>& text) {
  return upcaseText(text.view());
}
template <std::size_t N>
ShortString<255> stripColorCodes(const ShortString<N>& text) {
  return stripColorCodes(text.view());
}

// The ASCII-only upper case of one character code.
inline int upcaseKey(int code) {
  return (code >= 'a' && code <= 'z') ? code - 32 : code;
}

}  // namespace postsift
