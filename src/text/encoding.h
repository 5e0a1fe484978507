// Text written on a UTF-8 system, turned into the board's code page 437.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace postsift {

// `text` in code page 437 when it is valid UTF-8 and every character has a code page 437 form
// (ASCII text comes back unchanged); nothing otherwise, so the caller keeps the bytes.
std::optional<std::string> utf8ToCp437(std::string_view text);

// True when `text` is well-formed UTF-8 (ASCII text is).
bool isWellFormedUtf8(std::string_view text);

}  // namespace postsift
