// The host's terminal for the run: its modes, the signals that break a run, the keyboard read
// from standard input and the console shown on standard output.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_sink.h"
#include "platform/key_decoder.h"
#include "platform/keys.h"
#include "platform/terminal_renderer.h"
#include "platform/transcript.h"

namespace postsift::platform::posix {

// Switches the terminal on `fd` to key-at-a-time input without echo (Ctrl-C still raises
// SIGINT) and arranges that its modes are restored at every end of the process.
void enterKeyMode(int fd);
// Restores the modes enterKeyMode found; safe in a signal handler, and when nothing was set.
void restoreTerminalModes();

// Ctrl-C, SIGTERM and SIGHUP request a break; fatal signals restore the terminal before they
// take their course; a closed output pipe is no failure. With the output on a terminal, a
// change of its size is noticed too.
void installSignalHandlers(bool outputToTerminal);

// Keys from standard input: on a terminal decoded from its byte sequences, else one key per
// byte. The end of input is kEndOfInput; a break during the wait is kBreakKey.
class InputKeyboard : public Keyboard {
 public:
  InputKeyboard(int fd, bool fromTerminal) : fd_(fd), fromTerminal_(fromTerminal) {}
  int readKey() override;
  // On a terminal: what was typed and not read yet, decoded or still in the terminal's queue.
  void dropTypedAhead() override;

 private:
  void take(const unsigned char* bytes, long count);

  int fd_;
  bool fromTerminal_;
  bool ended_ = false;
  KeyDecoder decoder_;
  std::deque<int> bytes_;
};

// The console drawn on a terminal.
class TerminalSink : public ConsoleSink {
 public:
  explicit TerminalSink(int fd);
  void present(const Screen& screen) override;
  void noteTotals(const std::vector<std::string>& lines) override;
  // The last frame; then the line of totals on a fresh line below it.
  void finish(const Screen& screen) override;

 private:
  // After the window changed size, the next frame is drawn afresh at the new size.
  void followResize();

  int fd_;
  TerminalRenderer renderer_;
  std::string totals_;
};

// The console as a transcript: each status line, report and exit line as it is written, as
// plain text without any control sequence; the per-header progress line is not kept. The last
// line says how the run ended.
class TextSink : public TranscriptWriter {
 public:
  explicit TextSink(int fd) : fd_(fd) {}

 private:
  void emit(std::string_view bytes) override;

  int fd_;
};

// Writes every byte unless the output is gone; console output does not fail.
void writeAll(int fd, std::string_view bytes);

}  // namespace postsift::platform::posix
