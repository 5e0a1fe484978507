/*
 * Builds lines from pieces that stay raw bytes until text() runs each through safeText, which
 * reads them as code page 437 or as UTF-8. The UTF-8 reading and lengthOfFirstCharacters both step
 * with nextUtf8Character and take an ill-formed byte as one unit, so they agree on where
 * characters end.
 */
#include "text/diagnostic_line.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "text/cp437.h"
#include "text/utf8.h"

namespace postsift {

namespace {

void appendEscape(std::string& out, unsigned value) {
  // The callers pass at most 0xFF, so an escape is four characters and the terminator.
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\x%02X", value);
  out += escape;
}

bool isControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Code page 437 bytes as their glyphs, as the transcript shows them; the C0 controls and DEL,
// which the console shows as glyphs too, are escaped here.
void appendCp437(std::string& out, std::string_view bytes) {
  for (char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) {
      appendEscape(out, byte);
    } else {
      out += cp437Glyph(byte);
    }
  }
}

void appendUtf8(std::string& out, std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t from = at;
    const std::optional<char32_t> c = nextUtf8Character(bytes, at);
    if (!c) {
      // A failed read leaves `at` where it was, so the step here keeps the loop moving. Only one
      // byte is given up: C3 followed by 'A' comes out as "\xC3" and then "A".
      appendEscape(out, static_cast<std::uint8_t>(bytes[at++]));
    } else if (isControl(*c)) {
      // The code is written, not the bytes: C2 9B is U+009B and gives "\x9B", the same form as a
      // stray byte 9B.
      appendEscape(out, static_cast<unsigned>(*c));
    } else {
      out.append(bytes.substr(from, at - from));
    }
  }
}

}  // namespace

DiagnosticLine& DiagnosticLine::add(TextOrigin origin, std::string_view text) {
  pieces_.push_back({origin, std::string(text)});
  return *this;
}

DiagnosticLine& DiagnosticLine::add(const DiagnosticLine& more) {
  pieces_.insert(pieces_.end(), more.pieces_.begin(), more.pieces_.end());
  return *this;
}

std::string DiagnosticLine::text() const {
  std::string line;
  for (const Piece& piece : pieces_) line += safeText(piece.origin, piece.bytes);
  return line;
}

std::string safeText(TextOrigin origin, std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  if (origin == TextOrigin::kCp437) {
    appendCp437(out, bytes);
  } else {
    appendUtf8(out, bytes);
  }
  return out;
}

std::size_t lengthOfFirstCharacters(TextOrigin origin, std::string_view bytes, std::size_t count) {
  if (origin == TextOrigin::kCp437) return std::min(count, bytes.size());
  std::size_t at = 0;
  for (std::size_t n = 0; n < count && at < bytes.size(); ++n) {
    // An ill-formed byte counts as one character, as it gets one escape in safeText.
    if (!nextUtf8Character(bytes, at)) ++at;
  }
  return at;
}

}  // namespace postsift
