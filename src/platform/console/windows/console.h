// The Windows console for the run: its modes, the control events that break a run, the
// keyboard read from standard input and the screen shown on standard output.
#pragma once

#include <windows.h>

#include <array>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console_sink.h"
#include "platform/console/keys.h"
#include "platform/console/terminal_renderer.h"
#include "platform/console/transcript.h"

namespace postsift::platform::windows {

// Ctrl-C, Ctrl-Break and closing the console window request a break. On a close the process
// is given the time the console allows (some seconds) to end the run its own way.
void installBreakHandler();

// Key-at-a-time input without echo on the console `input` (Ctrl-C and Ctrl-Break still go to
// the break handler); the console output's colours and cursor are remembered as well. Every
// end of the process puts them back (restoreConsole).
void enterKeyMode(HANDLE input);
void rememberOutputState(HANDLE output);
// Safe to call more than once, and when nothing was changed.
void restoreConsole();

// Keys from the console: whole keys, never the parts of one. A break during the wait is
// kBreakKey.
class ConsoleKeyboard : public Keyboard {
 public:
  explicit ConsoleKeyboard(HANDLE input) : input_(input) {}
  int readKey() override;
  void dropTypedAhead() override;

 private:
  HANDLE input_;
  bool ended_ = false;
  std::deque<int> keys_;
};

// Keys from a pipe or a file, one per byte; the end of input is kEndOfInput. A thread of its
// own reads ahead, so that waiting for the next byte never holds up a break.
class StreamKeyboard : public Keyboard {
 public:
  explicit StreamKeyboard(HANDLE input);
  ~StreamKeyboard() override;
  int readKey() override;

 private:
  // What the reading thread shares with the keyboard. A thread that the keyboard could not
  // stop (a read that no cancel reaches) may use it until the process ends, so it is freed
  // only once the thread has ended.
  struct Shared {
    HANDLE input;
    HANDLE ready;  // set while there is a byte or the end to take
    CRITICAL_SECTION lock;
    std::deque<unsigned char> bytes;
    bool ended = false;
  };
  static DWORD WINAPI readAhead(void* shared);

  Shared* shared_;
  HANDLE thread_ = nullptr;
};

// The screen drawn into the console window at the window's origin (the buffer may be larger
// than the window); what lies outside the window is not drawn.
class ConsoleWindowSink : public ConsoleSink {
 public:
  // Without `colour` (NO_COLOR) the screen is shown in black, grey and white only.
  ConsoleWindowSink(HANDLE output, std::uint8_t startAttribute, bool colour);
  void present(const Screen& screen) override;
  void noteAside(std::string_view line) override;
  void noteTotals(const std::vector<std::string>& lines) override;
  void noteAfterTotals(std::string_view line) override;
  // The last frame; then the words on the run and the line of totals on fresh lines below it,
  // broken to the window's width, and the line after them whole, the cursor on the line after.
  void finish(const Screen& screen) override;

 private:
  // The cursor to the start of the line below everything drawn.
  void moveToFreshLine(const Screen& screen);

  HANDLE output_;
  // For below the finished screen: the words on the run, then the line of totals.
  std::vector<std::string> below_;
  std::string totals_;
  std::string afterTotals_;  // whole, after the totals
  std::uint8_t startAttribute_;
  bool colour_;
  bool drawn_ = false;
  SMALL_RECT window_{};
  Frame shown_{};  // the screen as last drawn
};

// The console as a transcript on a file or pipe: the bytes the Linux build writes, exactly.
// On a console window too small for the screen (`console`), the same lines as its characters.
// A transcript that cannot be written (a full disk, a pipe whose reader has gone, no standard
// output at all) ends the run as a disk write error; nothing more is written.
class TranscriptSink : public TranscriptWriter {
 public:
  explicit TranscriptSink(HANDLE output, bool console = false,
                          TranscriptOf of = TranscriptOf::kConsole, int consoleColumns = 0)
      : TranscriptWriter(of, consoleColumns), output_(output), console_(console) {}

 private:
  void emit(std::string_view bytes) override;

  HANDLE output_;
  bool console_;
};

// The size of the console window of `output`, which may be smaller than its buffer; 80x25 when
// the console cannot tell.
TerminalSize windowSize(HANDLE output);

// Writes every byte: ERROR_SUCCESS, or the system's error (ERROR_INVALID_HANDLE for a missing
// standard handle).
DWORD writeEvery(HANDLE output, std::string_view bytes);
// writeEvery for output whose failure nobody is left to hear of.
void writeAll(HANDLE output, std::string_view bytes);
// Writes the UTF-8 `text` to the console `output` as its characters, whatever the console's
// code page: ERROR_SUCCESS, or the system's error.
DWORD writeConsoleText(HANDLE output, std::string_view text);

// Writes `lines` (made safe, valid UTF-8, each ended by a line feed) to standard error `error`:
// to a console as its characters (UTF-16), elsewhere (a file, a pipe) as UTF-8 lines ended by
// CR LF.
void writeStandardError(HANDLE error, std::string_view lines);
// Writes the program's text (lines ended by line feeds) to standard output `output`: to a
// console as it is, elsewhere with every line ended by CR LF, as a batch file's own lines are.
void writeStandardOutput(HANDLE output, std::string_view text);

// What the console window shows while it waits for a key before it closes.
inline constexpr const char* kCloseWindowLine = "Press a key to close this window.";

// Shows kCloseWindowLine on the console `output` and waits for a key on the console `input`, at
// most `milliseconds`; a break ends the wait as well. Not while the window is being closed.
void waitForKeyBeforeClosing(HANDLE input, HANDLE output, DWORD milliseconds);

// The colours the console output writes in now, or 7 when it is no console.
std::uint8_t currentAttribute(HANDLE output);

}  // namespace postsift::platform::windows
