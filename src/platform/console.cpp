#include "platform/console.h"

#include <string>

namespace postsift::platform {

namespace {
Screen& screen() {
  return currentEnvironment().screen;
}
}  // namespace

void consoleClear() {
  checkBreak();
  screen().clear();
}

void consoleGotoXY(int column, int row) {
  screen().moveCursor(column, row);
}

void consoleWrite(std::string_view text) {
  checkBreak();
  screen().write(text);
}

void consoleWriteNumber(long long value) {
  consoleWrite(std::to_string(value));
}

void consoleNewLine() {
  checkBreak();
  screen().newLine();
}

void consoleSetAttribute(std::uint8_t attribute) {
  screen().setAttribute(attribute);
}
int consoleRow() {
  return screen().row();
}
int consoleColumn() {
  return screen().column();
}

void consoleNoteShown(int firstRow, int lastRow) {
  ProcessEnvironment& environment = currentEnvironment();
  if (environment.sink != nullptr)
    environment.sink->noteShown(environment.screen, firstRow, lastRow);
}

void waitMilliseconds(unsigned milliseconds) {
  ProcessEnvironment& environment = currentEnvironment();
  if (environment.sink != nullptr) environment.sink->present(environment.screen);
  environment.clock->wait(milliseconds);
}

int readKey() {
  checkBreak();
  ProcessEnvironment& environment = currentEnvironment();
  if (environment.sink != nullptr) environment.sink->present(environment.screen);
  int key;
  do {
    key = environment.keyboard->readKey();
    checkBreak();
  } while (key == kBreakKey);
  if (key == kEndOfInput) return 27;
  return key;
}

Date currentDate() {
  return currentEnvironment().clock->today();
}

}  // namespace postsift::platform
