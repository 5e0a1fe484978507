// The console model fed any writes, moves and clears, against a model of the rules written
// out plainly: 80 by 25 cells, wrapping after column 80, scrolling past row 25, moves outside
// the screen ignored.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/console/screen.h"

namespace {

using postsift::platform::Cell;
using postsift::platform::Screen;

// Aborts, so that the fuzzer keeps the input as a crash; unlike assert it stays in force under
// NDEBUG.
void require(bool condition) {
  if (!condition) std::abort();
}

struct Model {
  std::array<std::array<Cell, 80>, 25> rows;  // rows[row - 1][column - 1]
  int column = 1, row = 1;
  std::uint8_t attribute = 7;

  // The attribute is set before fill runs, so the first blanks already carry the start value.
  explicit Model(std::uint8_t start) : attribute(start) { fill(); }
  void fill() {
    for (auto& r : rows) r.fill(Cell{' ', attribute});
  }
  // Serves both an explicit new line and the wrap after column 80. On row 25 the cursor's row
  // stays and the contents move up, the top row being lost.
  void lineEnd() {
    column = 1;
    if (row < 25) {
      ++row;
      return;
    }
    // Goes from the top down, so each row is copied before it is overwritten.
    for (int r = 0; r < 24; ++r)
      rows[static_cast<std::size_t>(r)] = rows[static_cast<std::size_t>(r) + 1];
    rows[24].fill(Cell{' ', attribute});
  }
  // Every byte takes a cell, control codes too. The wrap comes at once, not with the next
  // character: a byte put at column 80 of row 25 scrolls the screen and ends up on row 24, with
  // the cursor at column 1 of row 25.
  void put(std::uint8_t c) {
    rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] =
        Cell{c, attribute};
    if (column == 80) {
      lineEnd();
    } else {
      ++column;
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::uint8_t start = input.ConsumeIntegral<std::uint8_t>() & 0x7F;
  Screen screen(start);
  Model model(start);
  // The last step may run out of input halfway; the provider then returns the lowest value of the
  // range asked for, so the step still completes.
  while (input.remaining_bytes() > 0) {
    switch (input.ConsumeIntegralInRange<int>(0, 6)) {
      case 0: {
        // Near the screen most of the time, anywhere now and then.
        const bool far = input.ConsumeIntegralInRange<int>(0, 7) == 0;
        const int column =
            far ? input.ConsumeIntegral<int>() : input.ConsumeIntegralInRange<int>(-1, 82);
        const int row =
            far ? input.ConsumeIntegral<int>() : input.ConsumeIntegralInRange<int>(-1, 27);
        screen.moveCursor(column, row);
        // A move counts whole or not at all: column 81 with row 5 changes neither coordinate.
        if (column >= 1 && column <= 80 && row >= 1 && row <= 25) {
          model.column = column;
          model.row = row;
        }
        break;
      }
      case 1: {
        const std::string text = input.ConsumeRandomLengthString(300);
        screen.write(text);
        // The screen gets the text in one call and the model byte by byte, so a write must equal
        // its single characters, across wraps and scrolls too.
        for (char c : text) model.put(static_cast<std::uint8_t>(c));
        break;
      }
      case 2: {
        const auto c = input.ConsumeIntegral<std::uint8_t>();
        screen.writeChar(c);
        model.put(c);
        break;
      }
      case 3:
        screen.newLine();
        model.lineEnd();
        break;
      case 4:
        screen.clear();
        // Blanks take the attribute now in force, which a clear leaves unchanged.
        model.fill();
        model.column = model.row = 1;
        break;
      // Values 5 and 6 both land here.
      default: {
        const auto attribute = input.ConsumeIntegral<std::uint8_t>();
        screen.setAttribute(attribute);
        model.attribute = attribute;
        break;
      }
    }
    require(screen.column() == model.column && screen.row() == model.row);
    require(screen.attribute() == model.attribute);
  }
  // Cells are compared only once, after the last step; the cursor and attribute are checked after
  // each one.
  for (int row = 1; row <= 25; ++row) {
    std::string text;
    for (int column = 1; column <= 80; ++column) {
      const Cell& expected =
          model.rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
      require(screen.cell(column, row) == expected);
      text += static_cast<char>(expected.character);
    }
    require(screen.rowText(row) == text);
    // Holds only that trimming cuts from the end of the row, not how much it cuts.
    require(text.starts_with(screen.trimmedRow(row)));
  }
  return 0;
}
