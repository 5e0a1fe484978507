// The host's terminal for the run: its modes, the signals that break a run, the keyboard read
// from standard input and the console shown on standard output.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console_sink.h"
#include "platform/console/key_decoder.h"
#include "platform/console/keys.h"
#include "platform/console/terminal_renderer.h"
#include "platform/console/transcript.h"

namespace postsift::platform::posix {

// Switches the terminal on `fd` to key-at-a-time input without echo (Ctrl-C still raises
// SIGINT) and arranges that its modes are restored at every end of the process.
void enterKeyMode(int fd);
// Restores the modes enterKeyMode found; safe in a signal handler, and when nothing was set.
void restoreTerminalModes();

// Ctrl-C, SIGTERM and SIGHUP request a break (a request made before is dropped here); fatal
// signals restore the terminal before they take their course; a closed output pipe is a failed
// write rather than a silent end. A stop (SIGTSTP, SIGTTIN, SIGTTOU) puts the terminal back
// before the process stops; once continued, key mode is entered again. With the output on a
// terminal, a change of its size is noticed too.
void installSignalHandlers(bool outputToTerminal);

// Keys from standard input: on a terminal decoded from its byte sequences, else one key per
// byte. The end of input is kEndOfInput; a break during the wait is kBreakKey.
class InputKeyboard : public Keyboard {
 public:
  InputKeyboard(int fd, bool fromTerminal) : fd_(fd), fromTerminal_(fromTerminal) {}
  int readKey() override;
  // On a terminal: what was typed and not read yet, decoded or still in the terminal's queue.
  void dropTypedAhead() override;
  void endPipedKeys() override;
  // Called when the process was continued during a wait for a key, after the keys typed
  // meanwhile were dropped: the screen is shown again.
  void onContinued(void (*redraw)(void*), void* context) {
    redraw_ = redraw;
    redrawContext_ = context;
  }

 private:
  void take(const unsigned char* bytes, long count);

  int fd_;
  bool fromTerminal_;
  unsigned long continuedSeen_ = 0;
  void (*redraw_)(void*) = nullptr;
  void* redrawContext_ = nullptr;
  bool ended_ = false;
  KeyDecoder decoder_;
  std::deque<int> bytes_;
};

// The size of the terminal on `fd`; 80x25 when it does not tell.
TerminalSize terminalSize(int fd);

// The console drawn on a terminal.
// A write that fails (the terminal hung up) is the break; nothing more is written then.
class TerminalSink : public ConsoleSink {
 public:
  // Without `colour` (NO_COLOR) the screen is sent without colour.
  TerminalSink(int fd, bool colour);
  void present(const Screen& screen) override;
  void noteAside(std::string_view line) override;
  void noteTotals(const std::vector<std::string>& lines) override;
  void noteAfterTotals(std::string_view line) override;
  // The last frame; then the line of totals on a fresh line below it, and the line after them.
  void finish(const Screen& screen) override;
  // Draws the whole screen last presented afresh: what the terminal shows is not known.
  void redraw();

 private:
  // After the window changed size, or the process was stopped and continued, the next frame
  // is drawn afresh.
  void followChanges();
  void put(std::string_view bytes);

  int fd_;
  TerminalRenderer renderer_;
  const Screen* shown_ = nullptr;
  unsigned long continuedSeen_ = 0;
  bool gone_ = false;
  // For below the finished screen: the words on the run, then the line of totals.
  std::vector<std::string> below_;
  std::string totals_;
  std::string afterTotals_;  // whole, after the totals
};

// The console as a transcript: each status line, report and exit line as it is written, as
// plain text without any control sequence; the per-header progress line is not kept. The last
// line says how the run ended.
// A transcript that cannot be written (a full disk, a pipe whose reader has gone, a standard
// output that was closed at start) ends the run as a disk write error; nothing more is written.
class TextSink : public TranscriptWriter {
 public:
  TextSink(int fd, bool closedAtStart, TranscriptOf of = TranscriptOf::kConsole,
           int terminalColumns = 0)
      : TranscriptWriter(of, terminalColumns), fd_(fd), closedAtStart_(closedAtStart) {}

 private:
  void emit(std::string_view bytes) override;

  int fd_;
  bool closedAtStart_;
};

// What writeEvery returns when, after a break, the output took nothing for a while.
inline constexpr int kOutputStalled = -1;
// Writes every byte of `bytes`: 0 when done, else the system's error number, or kOutputStalled
// when a break is requested and the output has not taken the rest within a short grace.
int writeEvery(int fd, std::string_view bytes);
// writeEvery for output whose failure nobody is left to hear of.
void writeAll(int fd, std::string_view bytes);

}  // namespace postsift::platform::posix
