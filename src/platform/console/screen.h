// The 80x25 text console as plain data: cells of one 8-bit character and one attribute,
// one cursor and one current attribute. Positions are 1-based (column, row).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace postsift::platform {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// What a display shows, cell by cell, row after row.
using Frame = std::array<Cell, kScreenColumns * kScreenRows>;

class Screen {
 public:
  explicit Screen(std::uint8_t attribute = 7);

  // Fills every cell with a blank in the current attribute; cursor to (1, 1).
  void clear();
  // A position outside the screen is ignored.
  void moveCursor(int column, int row);
  // Writes at the cursor, wrapping after column 80 and scrolling past row 25.
  void write(std::string_view text);
  void writeChar(std::uint8_t character);
  void newLine();
  void setAttribute(std::uint8_t attribute) { attribute_ = attribute; }

  std::uint8_t attribute() const { return attribute_; }
  int column() const { return column_; }
  int row() const { return row_; }
  const Cell& cell(int column, int row) const { return cells_[index(column, row)]; }
  const Frame& cells() const { return cells_; }
  // The 80 characters of a row, as stored bytes.
  std::string rowText(int row) const;
  // The row's text without trailing blanks.
  std::string trimmedRow(int row) const;

  // Whether the cell was written (or cleared) since the last forgetWritten: what a transcript
  // shows of a row, rather than what is left on it from before.
  bool written(int column, int row) const { return written_[index(column, row)]; }
  void forgetWritten() { written_.fill(false); }

  // What the console shows: the cells, the cursor and the attribute.
  friend bool operator==(const Screen& a, const Screen& b) {
    return a.cells_ == b.cells_ && a.column_ == b.column_ && a.row_ == b.row_ &&
           a.attribute_ == b.attribute_;
  }

 private:
  static std::size_t index(int column, int row) {
    return static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1));
  }
  void advanceRow();

  Frame cells_{};
  std::array<bool, kScreenColumns * kScreenRows> written_{};
  int column_ = 1;
  int row_ = 1;
  std::uint8_t attribute_ = 7;
};

// Where what comes after the screen (the line of totals, standard error, the shell's prompt)
// starts, so that nothing lands glued to what was written: the row, from 1, below the lowest of
// the first `rows` rows that shows a glyph or a background colour in its first `columns`
// cells, and below the cursor's line unless the cursor stands at its start. `rows` + 1 when
// the display has to scroll up a line for it. `shown` gives a cell as the display shows it.
int freshLineRow(const std::function<Cell(int column, int row)>& shown, int columns, int rows,
                 int cursorColumn, int cursorRow);

}  // namespace postsift::platform
