// A whole run driven in-process with its console, keyboard and clock: the exit hook chain at
// every end, and the lines for standard error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/screen.h"
#include "text/diagnostic_line.h"

namespace postsift::platform {

class Clock;
class ConsoleSink;
class Keyboard;

// Everything a run sees of the outside world apart from files and the current directory.
struct ProcessEnvironment {
  std::vector<std::string> arguments;  // without the program name
  Keyboard* keyboard = nullptr;
  Clock* clock = nullptr;
  ConsoleSink* sink = nullptr;  // may be null
  std::uint8_t startAttribute = 7;
  // The process's id on the host, which names a run beside its start time (0 in-process).
  std::uint32_t processId = 0;
  // Whether the run makes its screen waits: only when someone may be watching the screen (the
  // output is a terminal or a console). A batch run takes the time of its work alone.
  bool screenWaits = true;
  Screen screen;
  // Lines for standard error, made safe (DiagnosticLine::text), written once the run has
  // ended and the screen is finished.
  std::vector<std::string> diagnostics;
  // When set (a batch run: there is no screen to keep), each line for standard error goes
  // here when it is made instead, ended by its line feed, so that it stands in a log that
  // takes both streams where it happened, before the transcript's last line.
  void (*writeDiagnostic)(std::string_view line) = nullptr;
  // Text for standard output, written after the screen is finished.
  std::string standardOutput;
  // Filled when the run ends.
  int filesOpenAtEnd = 0;
};

// Runs `program` as a whole process: fresh process status, the exit hook chain at every end,
// the platform's report for a run-time error still pending after it, open files closed.
// Returns the exit code (its low 8 bits).
int runProcess(ProcessEnvironment& environment, void (*program)());

// The environment of the run in progress.
ProcessEnvironment& currentEnvironment();

// The one way to standard error: `line` is made safe and kept, and goes there after the screen
// is finished.
void reportDiagnostic(const DiagnosticLine& line);
// A line about how the end of the run was recorded (ERRORS.LOG refused), from an exit hook: it
// follows the line of the failure that ended the run, which is held until the screen is
// finished, wherever that goes.
void reportAfterEnd(const DiagnosticLine& line);

}  // namespace postsift::platform
