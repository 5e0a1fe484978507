/*
 * Keeps the cells, a parallel array of written marks and the cursor in step. Text goes through
 * writeChar, which sets a cell and its mark, then moves on, with advanceRow scrolling at the
 * bottom. freshLineRow stands apart: it works on whatever cells its callback gives.
 */
#include "platform/console/screen.h"

#include <algorithm>

#include "text/cp437.h"

namespace postsift::platform {

Screen::Screen(std::uint8_t attribute) : attribute_(attribute) {
  cells_.fill(Cell{' ', attribute});
}

void Screen::clear() {
  cells_.fill(Cell{' ', attribute_});
  written_.fill(true);
  column_ = 1;
  row_ = 1;
}

void Screen::moveCursor(int column, int row) {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return;
  column_ = column;
  row_ = row;
}

void Screen::advanceRow() {
  column_ = 1;
  if (row_ < kScreenRows) {
    ++row_;
    return;
  }
  std::copy(cells_.begin() + kScreenColumns, cells_.end(), cells_.begin());
  // The row that scrolls in takes the current attribute, yet counts as not written, unlike cells
  // blanked by clear().
  std::fill(cells_.end() - kScreenColumns, cells_.end(), Cell{' ', attribute_});
  std::copy(written_.begin() + kScreenColumns, written_.end(), written_.begin());
  std::fill(written_.end() - kScreenColumns, written_.end(), false);
}

void Screen::writeChar(std::uint8_t character) {
  cells_[index(column_, row_)] = Cell{character, attribute_};
  written_[index(column_, row_)] = true;
  if (column_ < kScreenColumns) {
    ++column_;
  } else {
    // The wrap comes at once, not with the next character: one written at column 80 of row 25
    // already scrolls the screen.
    advanceRow();
  }
}

void Screen::write(std::string_view text) {
  for (char c : text) writeChar(static_cast<std::uint8_t>(c));
}

void Screen::newLine() {
  advanceRow();
}

std::string Screen::rowText(int row) const {
  std::string text(kScreenColumns, ' ');
  for (int column = 1; column <= kScreenColumns; ++column) {
    text[static_cast<std::size_t>(column - 1)] = static_cast<char>(cell(column, row).character);
  }
  return text;
}

std::string Screen::trimmedRow(int row) const {
  std::string text = rowText(row);
  // For a blank row the search gives npos, and npos + 1 is 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

int freshLineRow(const std::function<Cell(int column, int row)>& shown, int columns, int rows,
                 int cursorColumn, int cursorRow) {
  int lowest = 0;
  for (int row = rows; row >= 1 && lowest == 0; --row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell cell = shown(column, row);
      // The mask takes the background colour bits: a blank on a coloured background counts as
      // shown.
      if (cp437CodePoint(cell.character) != U' ' || (cell.attribute & 0x70) != 0) {
        lowest = row;
        break;
      }
    }
  }
  const int cursor = std::min(cursorRow, rows);
  const bool atStart = std::min(cursorColumn, columns) == 1;
  // With the lowest shown row 10 and the cursor in row 12, the result is 12 if it stands in column
  // 1, else 13. An empty display with the cursor at (1, 1) gives 1.
  return std::max(lowest + 1, atStart ? cursor : cursor + 1);
}

}  // namespace postsift::platform
