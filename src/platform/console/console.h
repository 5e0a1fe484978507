// The text console of the run: writes at the cursor in the current attribute, with the break
// check that every console write makes. Console output does not fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/keys.h"
#include "platform/core/clock.h"

namespace postsift::platform {

class ConsoleSink;
class Screen;

// What the console of a run writes on, shows on, reads from and waits by, bound by the run
// process for the length of the run.
struct ConsoleBinding {
  Screen* screen = nullptr;
  ConsoleSink* sink = nullptr;  // may be null
  Keyboard* keyboard = nullptr;
  Clock* clock = nullptr;
  // Whether the run makes its screen waits (ProcessEnvironment::screenWaits).
  bool screenWaits = true;
  // Where the output of a run that shows no screen is kept when there is no sink.
  std::string* standardOutput = nullptr;
};
void bindConsole(const ConsoleBinding& binding);

void consoleClear();
void consoleGotoXY(int column, int row);
void consoleWrite(std::string_view text);
void consoleWriteNumber(long long value);
void consoleNewLine();
void consoleSetAttribute(std::uint8_t attribute);
int consoleRow();
int consoleColumn();

// The rows now shown are worth a transcript line (a status line, a report): what was written
// on them since the console was last shown or noted.
void consoleNoteShown(int firstRow, int lastRow);
// Writes `text` at the cursor as a line of its own worth a transcript line, also when it
// starts after other text and runs on into the next row.
void consoleWriteShown(std::string_view text);
// As consoleNoteShown, for rows that end with a prompt; then the answer given to it.
void consoleNotePrompt(int firstRow, int lastRow);
void consoleNoteAnswer(std::string_view answer);
// The totals of the run: a line per base, then the line of totals.
void consoleNoteTotals(const std::vector<std::string>& lines);
// A line that follows the totals (ConsoleSink::noteAfterTotals).
void consoleNoteAfterTotals(std::string_view line);
// How the run ends, when it ends on its own terms before its completion (ESC, the end of the
// answers): for the transcript's last line.
void consoleNoteEnd(std::string_view how);
// What the run leaves unfinished as it ends, for the transcript's last line
// (ConsoleSink::noteUnfinished).
void consoleNoteUnfinished(std::string_view what);
// A transcript's line of its own (ConsoleSink::noteLine), and a word on the whole run, below
// the screen on a terminal (ConsoleSink::noteAside).
void consoleNoteLine(std::string_view line);
void consoleNoteAside(std::string_view line);
// The line that names the run, for a transcript (ConsoleSink::noteRun).
void consoleNoteRun(std::string_view line);

// The output of a run that shows no screen: `lines` (whole lines, UTF-8 with no control, each
// ended by a line feed) written at once where the host writes standard output, or kept for the
// end where there is nowhere to write them (in-process). A write that failed, or a break, ends
// the run right after it.
void writeOutputLines(std::string_view lines);

// Shows the console, then waits when the run makes its screen waits.
void waitMilliseconds(unsigned milliseconds);
// The longest a display takes to show one frame (60 a second, rounded up): the console is
// never shown more often than that while the run makes no waits.
inline constexpr std::int64_t kFrameMilliseconds = 17;
// From here on the run makes no screen waits, where someone watches too (a dry run whose output
// is its list of hits): a wait only shows the console, at most once a frame, what was written
// since then going out with the next frame; a key read and the end show it as it stands.
void stopScreenWaits();
// Reads the answer to the prompt now written, without echo, showing the console first. Keys
// typed on a terminal before the prompt is shown are no answer to it and are dropped; piped
// keys are taken in order. The end of input is kEndOfInput.
int readKey();
// Standard input was the configuration: it holds no answers (see Keyboard::endPipedKeys).
void endPipedKeys();
Date currentDate();
// The local date and time of day from the run's clock.
LocalTime currentLocalTime();

}  // namespace postsift::platform
