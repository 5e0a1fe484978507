// One step of reading UTF-8, shared by whatever has to tell well-formed text from bytes, and
// one of writing it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace postsift {

// The character of `text` at `at`, advancing `at` past it; nothing, and `at` unchanged, for a
// sequence that is not well-formed UTF-8 (a stray or missing continuation byte, an overlong
// form, a surrogate, a code point past U+10FFFF).
std::optional<char32_t> nextUtf8Character(std::string_view text, std::size_t& at);

// Appends the UTF-8 form of the code point `c` (at most U+10FFFF) to `out`.
void appendUtf8(std::string& out, char32_t c);

}  // namespace postsift
