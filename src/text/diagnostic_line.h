// Lines for standard error. A line is made of pieces that keep where their text came from, so
// that the one place that writes them can make each piece safe by its origin: no byte from a
// path, a name, a value or a reason reaches the terminal as a control, and the line is valid
// UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace postsift {

enum class TextOrigin {
  // The program's own words. Read like host text, so that a slip stays harmless.
  kProgram,
  // The board's files, a configuration kept in code page 437: each byte is its code page 437
  // character (0x81 is u with diaeresis), and only C0 controls and DEL are escaped.
  kCp437,
  // Host paths, arguments, the system's reasons: UTF-8, whose C0 and C1 controls, DEL and
  // bytes that are no well-formed UTF-8 are escaped.
  kHost,
};

class DiagnosticLine {
 public:
  DiagnosticLine() = default;
  // A line that starts with the program's own words.
  explicit DiagnosticLine(std::string_view programText) { program(programText); }

  DiagnosticLine& program(std::string_view text) { return add(TextOrigin::kProgram, text); }
  DiagnosticLine& cp437(std::string_view text) { return add(TextOrigin::kCp437, text); }
  DiagnosticLine& host(std::string_view text) { return add(TextOrigin::kHost, text); }
  DiagnosticLine& add(TextOrigin origin, std::string_view text);
  DiagnosticLine& add(const DiagnosticLine& more);

  bool empty() const { return pieces_.empty(); }

  // The line as standard error gets it, without its line end: every piece made safe by its
  // origin (safeText).
  std::string text() const;

 private:
  struct Piece {
    TextOrigin origin;
    std::string bytes;
  };
  std::vector<Piece> pieces_;
};

// `bytes` read as `origin` says, as valid UTF-8 without a control: each control is written as
// its code, and each byte that is no well-formed UTF-8 as its value, in one form: "\x1B",
// "\x9B", "\x00".
std::string safeText(TextOrigin origin, std::string_view bytes);

// How many bytes of `bytes` its first `count` characters take, read as `origin` says (a byte
// that is no well-formed UTF-8 is one character), so that a cut never splits a character.
std::size_t lengthOfFirstCharacters(TextOrigin origin, std::string_view bytes, std::size_t count);

}  // namespace postsift
