// Text between the board's code page 437 bytes and the UTF-16 that Windows takes.
#pragma once

#include <string>
#include <string_view>

namespace postsift {

// Bytes below 128 stand for themselves (controls too: a name with one is refused by the file
// system, not turned into a glyph); the others become their code page 437 characters.
std::wstring wideFromCp437(std::string_view bytes);
// The reverse; a character that code page 437 lacks becomes '?'.
std::string cp437FromWide(std::wstring_view text);

// UTF-8 text, the host's own (arguments, the system's words), and UTF-16. A sequence that is not
// well-formed becomes U+FFFD; an unpaired surrogate becomes U+FFFD as well.
std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

}  // namespace postsift
