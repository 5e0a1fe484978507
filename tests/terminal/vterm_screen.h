// A real terminal emulator (libvterm) for tests: fed the bytes a program sends to its
// terminal, it keeps the screen that a user would see.
#pragma once

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace postsift::testing {

struct TerminalCell {
  char32_t character = U' ';  // an empty cell reads as a blank
  int foreground = -1;        // ANSI palette index 0..15, -1 for the terminal's default
  int background = -1;
  bool blink = false;
  bool bold = false;
  bool reverse = false;
};

class EmulatedTerminal {
 public:
  explicit EmulatedTerminal(int columns = 80, int rows = 25);
  ~EmulatedTerminal();
  EmulatedTerminal(const EmulatedTerminal&) = delete;
  EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

  void feed(std::string_view bytes);
  // The terminal's window changed size; what it shows is kept where it fits.
  void resize(int columns, int rows);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // Positions are 1-based (column, row), as on the console.
  TerminalCell cell(int column, int row) const;
  // A row's text as UTF-8, trailing blanks removed.
  std::string rowText(int row) const;
  int cursorColumn() const;
  int cursorRow() const;
  // Lines pushed off the top by scrolling since the start.
  int scrolledLines() const { return scrolledLines_; }

 private:
  static int pushLine(int columns, const void* cells, void* self);

  int columns_;
  int rows_;
  VTerm* terminal_;
  VTermScreen* screen_;
  int scrolledLines_ = 0;
};

// UTF-8 of one code point.
std::string utf8(char32_t codePoint);

}  // namespace postsift::testing
