#include "run/screen_layout.h"

#include <string>

#include "platform/console.h"

namespace postsift {

void selectColor(std::uint8_t attribute) {
  platform::consoleSetAttribute(attribute);
}

void moveCursor(int column, int row) {
  platform::consoleGotoXY(column, row);
}

void showBanner() {
  platform::consoleClear();
  moveCursor(1, 1);
  selectColor(labelColor);
  platform::consoleWrite("POSTSIFT, v2.60 ");
  selectColor(numberColor);
  platform::consoleWrite("(04-06-96)");
  platform::consoleNoteShown(1, 1);
  selectColor(labelColor);
}

void clearWorkArea() {
  // 84 blanks, not 80: each run also blanks columns 1 to 4 of the next row, row 25 included.
  static const std::string blanks(84, ' ');
  for (int row = kWorkAreaFirstRow; row <= kWorkAreaLastRow; ++row) {
    moveCursor(1, row);
    platform::consoleWrite(blanks);
  }
}

}  // namespace postsift
