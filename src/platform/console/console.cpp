#include "platform/console/console.h"

#include <algorithm>
#include <string>

#include "platform/console/console_sink.h"
#include "platform/console/screen.h"
#include "platform/core/break_flag.h"

namespace postsift::platform {

namespace {
ConsoleBinding bound;
Screen& screen() {
  return *bound.screen;
}

// The frames of a run that makes no waits: when the last one was shown.
struct Frames {
  bool paced = false;
  bool shownOnce = false;
  std::int64_t lastShown = 0;
};
Frames frames;
}  // namespace

void bindConsole(const ConsoleBinding& binding) {
  bound = binding;
  frames = {};
}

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
  if (bound.sink != nullptr) bound.sink->noteShown(screen(), firstRow, lastRow);
  // What is written from here on is a new line: an exit entry after a status line.
  screen().forgetWritten();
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
  if (bound.sink != nullptr) bound.sink->notePrompt(screen(), firstRow, lastRow);
  screen().forgetWritten();
}

void consoleNoteAnswer(std::string_view answer) {
  if (bound.sink != nullptr) bound.sink->noteAnswer(answer);
}

void consoleNoteTotals(const std::vector<std::string>& lines) {
  if (bound.sink != nullptr) bound.sink->noteTotals(lines);
}

void consoleNoteAfterTotals(std::string_view line) {
  if (bound.sink != nullptr) bound.sink->noteAfterTotals(line);
}

void consoleNoteLine(std::string_view line) {
  if (bound.sink != nullptr) bound.sink->noteLine(line);
  checkBreak();
}

void consoleNoteAside(std::string_view line) {
  if (bound.sink != nullptr) bound.sink->noteAside(line);
  checkBreak();
}

void consoleNoteRun(std::string_view line) {
  if (bound.sink != nullptr) bound.sink->noteRun(line);
}

void consoleNoteEnd(std::string_view how) {
  if (bound.sink != nullptr) bound.sink->noteEnd(how);
}

void consoleNoteUnfinished(std::string_view what) {
  if (bound.sink != nullptr) bound.sink->noteUnfinished(what);
}

void writeOutputLines(std::string_view lines) {
  if (bound.sink != nullptr) {
    bound.sink->writeLines(lines);
  } else {
    *bound.standardOutput += lines;
  }
  checkBreak();
}

namespace {
void present() {
  if (bound.sink != nullptr) bound.sink->present(screen());
  // What is written after this shows over what was seen: a line overwriting the progress line.
  screen().forgetWritten();
  checkBreak();  // a terminal that hung up
}
}  // namespace

void waitMilliseconds(unsigned milliseconds) {
  if (frames.paced) {
    const std::int64_t now = bound.clock->steadyMilliseconds();
    if (frames.shownOnce && now - frames.lastShown < kFrameMilliseconds) {
      // Not shown yet, but the screen moves on as after a frame: a transcript gets the same
      // lines, the progress line overwritten.
      screen().forgetWritten();
      checkBreak();
      return;
    }
    frames.shownOnce = true;
    frames.lastShown = now;
    present();
    return;
  }
  present();
  if (bound.screenWaits) bound.clock->wait(milliseconds);
}

void stopScreenWaits() {
  frames.paced = true;
}

int readKey() {
  checkBreak();
  // Dropped before the prompt is drawn, so that no answer typed after seeing it is lost.
  bound.keyboard->dropTypedAhead();
  present();
  int key;
  do {
    key = bound.keyboard->readKey();
    checkBreak();
  } while (key == kBreakKey);
  // The wait after the answer (a deletion shown) starts from the key.
  bound.clock->countFromNow();
  return key;
}

void endPipedKeys() {
  bound.keyboard->endPipedKeys();
}

Date currentDate() {
  return bound.clock->today();
}

LocalTime currentLocalTime() {
  return bound.clock->localTime();
}

}  // namespace postsift::platform
