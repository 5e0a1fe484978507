#include "platform/console.h"

#include <algorithm>
#include <string>

#include "platform/console_sink.h"
#include "platform/process.h"
#include "platform/screen.h"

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
  // What is written from here on is a new line: an exit entry after a status line.
  environment.screen.forgetWritten();
  // A transcript that could not take it ends the run here, before anything more is done.
  checkBreak();
}

void consoleWriteShown(std::string_view text) {
  const int startColumn = screen().column();
  consoleWrite(text);
  if (text.empty()) return;
  // The row of the last character, also when the screen scrolled under it, and the rows
  // before it that the text took.
  const int lastRow = screen().column() == 1 ? screen().row() - 1 : screen().row();
  const int rowsBefore = (startColumn - 1 + static_cast<int>(text.size()) - 1) / kScreenColumns;
  consoleNoteShown(std::max(lastRow - rowsBefore, 1), lastRow);
}

void consoleNotePrompt(int firstRow, int lastRow) {
  ProcessEnvironment& environment = currentEnvironment();
  if (environment.sink != nullptr)
    environment.sink->notePrompt(environment.screen, firstRow, lastRow);
  environment.screen.forgetWritten();
}

void consoleNoteAnswer(std::string_view answer) {
  ProcessEnvironment& environment = currentEnvironment();
  if (environment.sink != nullptr) environment.sink->noteAnswer(answer);
}

void consoleNoteTotals(const std::vector<std::string>& lines) {
  ProcessEnvironment& environment = currentEnvironment();
  if (environment.sink != nullptr) environment.sink->noteTotals(lines);
}

void consoleNoteRun(std::string_view line) {
  ProcessEnvironment& environment = currentEnvironment();
  if (environment.sink != nullptr) environment.sink->noteRun(line);
}

void consoleNoteEnd(std::string_view how) {
  ProcessEnvironment& environment = currentEnvironment();
  if (environment.sink != nullptr) environment.sink->noteEnd(how);
}

void consoleNoteUnfinished(std::string_view what) {
  ProcessEnvironment& environment = currentEnvironment();
  if (environment.sink != nullptr) environment.sink->noteUnfinished(what);
}

void writeOutputLines(std::string_view lines) {
  ProcessEnvironment& environment = currentEnvironment();
  if (environment.sink != nullptr) {
    environment.sink->writeLines(lines);
  } else {
    environment.standardOutput += lines;
  }
  checkBreak();
}

namespace {
void present(ProcessEnvironment& environment) {
  if (environment.sink != nullptr) environment.sink->present(environment.screen);
  // What is written after this shows over what was seen: a line overwriting the progress line.
  environment.screen.forgetWritten();
  checkBreak();  // a terminal that hung up
}
}  // namespace

void waitMilliseconds(unsigned milliseconds) {
  ProcessEnvironment& environment = currentEnvironment();
  present(environment);
  if (environment.screenWaits) environment.clock->wait(milliseconds);
}

int readKey() {
  checkBreak();
  ProcessEnvironment& environment = currentEnvironment();
  // Dropped before the prompt is drawn, so that no answer typed after seeing it is lost.
  environment.keyboard->dropTypedAhead();
  present(environment);
  int key;
  do {
    key = environment.keyboard->readKey();
    checkBreak();
  } while (key == kBreakKey);
  // The wait after the answer (a deletion shown) starts from the key.
  environment.clock->countFromNow();
  return key;
}

void endPipedKeys() {
  currentEnvironment().keyboard->endPipedKeys();
}

Date currentDate() {
  return currentEnvironment().clock->today();
}

LocalTime currentLocalTime() {
  return currentEnvironment().clock->localTime();
}

}  // namespace postsift::platform
