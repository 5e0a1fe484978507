/*
 * Wraps libvterm so that tests can read back the screen a program's output draws. Bytes passed to
 * feed() change the emulator's state, and cell(), rowText() and the cursor queries read that
 * state. Callers count columns and rows from 1 while libvterm counts from 0, so the conversion is
 * made here.
 */
#include "terminal/vterm_screen.h"

#include <vterm.h>

#include <stdexcept>

#include "text/utf8.h"

namespace postsift::testing {

namespace {

int paletteIndex(const VTermColor& colour, bool isDefault) {
  // A direct RGB colour gives -1 too, so -1 alone does not prove the default colour.
  if (isDefault || !VTERM_COLOR_IS_INDEXED(&colour)) return -1;
  return colour.indexed.idx;
}

}  // namespace

EmulatedTerminal::EmulatedTerminal(int columns, int rows)
    : columns_(columns), rows_(rows), terminal_(vterm_new(rows, columns)) {
  if (terminal_ == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(terminal_, 1);
  screen_ = vterm_obtain_screen(terminal_);
  // libvterm keeps the pointer, not a copy, so the table must outlive this constructor; `this`,
  // passed beside it, tells instances apart.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.sb_pushline = [](int columns, const VTermScreenCell* cells, void* self) {
      return pushLine(columns, cells, self);
    };
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_reset(screen_, 1);
}

EmulatedTerminal::~EmulatedTerminal() {
  // Frees the screen as well, which the terminal owns.
  vterm_free(terminal_);
}

int EmulatedTerminal::pushLine(int, const void*, void* self) {
  ++static_cast<EmulatedTerminal*>(self)->scrolledLines_;
  return 1;
}

void EmulatedTerminal::feed(std::string_view bytes) {
  vterm_input_write(terminal_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

void EmulatedTerminal::resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  vterm_set_size(terminal_, rows, columns);
}

TerminalCell EmulatedTerminal::cell(int column, int row) const {
  VTermScreenCell raw{};
  // VTermPos takes the row first: column 1, row 7 becomes {6, 0}.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw);
  TerminalCell cell;
  // Combining marks after the first code point are dropped.
  cell.character = raw.chars[0] == 0 ? U' ' : static_cast<char32_t>(raw.chars[0]);
  cell.foreground = paletteIndex(raw.fg, VTERM_COLOR_IS_DEFAULT_FG(&raw.fg));
  cell.background = paletteIndex(raw.bg, VTERM_COLOR_IS_DEFAULT_BG(&raw.bg));
  cell.blink = raw.attrs.blink != 0;
  cell.bold = raw.attrs.bold != 0;
  cell.reverse = raw.attrs.reverse != 0;
  return cell;
}

std::string EmulatedTerminal::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) text += utf8(cell(column, row).character);
  // On a blank row npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

int EmulatedTerminal::cursorColumn() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
  return position.col + 1;
}

int EmulatedTerminal::cursorRow() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
  return position.row + 1;
}

std::string utf8(char32_t c) {
  std::string out;
  appendUtf8(out, c);
  return out;
}

}  // namespace postsift::testing
