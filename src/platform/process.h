// The process services: the exit code, the place of a pending run-time error, the one exit
// hook, run-time errors and halts that end the program at once, break handling, and a whole
// run driven in-process with its console, keyboard and clock.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/screen.h"
#include "text/diagnostic_line.h"

namespace postsift::platform {

struct ErrorAddress {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  bool pending() const { return segment != 0 || offset != 0; }
};

using ExitProcedure = void (*)();

// Process status, read by the exit hook.
extern std::int16_t exitCode;
extern ErrorAddress errorAddress;
extern ExitProcedure exitProcedure;

// The place of a source line, as the error address names it.
ErrorAddress placeOf(const std::source_location& where);

// Ends the program at once with run-time error `code`, raised at `where`.
[[noreturn]] void raiseRunTimeError(int code,
                                    std::source_location where = std::source_location::current());
// Ends the program at once with `code`, no run-time error pending.
[[noreturn]] void haltProcess(int code);
// Ends the program at once with run-time error `status.code`, the outcome of a failed file
// operation; the end of the run then names that failure on standard error. A break requested
// meanwhile ends it as the break instead.
[[noreturn]] void raiseFileError(const FileStatus& status,
                                 std::source_location where = std::source_location::current());
// Ends the program with the failure's number when `status` is a failure.
inline void ioCheck(const FileStatus& status,
                    std::source_location where = std::source_location::current()) {
  if (status.failed()) raiseFileError(status, where);
}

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

// Break handling: a break requested (Ctrl-C, a terminating signal) ends the program with exit
// code 255 at the next console write or key read. The request stays until cleared: the host
// clears it where it installs its break handlers, so that one that comes before the run is
// kept; in-process runs are cleared by whoever starts them.
void requestBreak();
bool breakRequested();
void clearBreak();
void checkBreak();

// The console's output cannot be written: a transcript write failed (`code` 101, a disk write
// error, `line` saying why on standard error) or the terminal hung up (255, the break). The
// run ends with it at once, at the console write or key read under way, before anything more
// is done; only the first is kept. Once the run is ending it changes nothing.
void noteOutputFailure(int code, DiagnosticLine line = {});

}  // namespace postsift::platform
