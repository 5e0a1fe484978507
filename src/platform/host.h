// The process entry on the host system: binds the console to the terminal (or to plain text
// when standard output is not one), the keyboard, the clock and the break signals, runs
// `program` as a whole process and returns its exit code.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/diagnostic_line.h"

namespace postsift::platform {

class Clock;

// An end before the run starts: what goes to standard output (the program's own text) and
// the lines for standard error, and the exit code.
struct EarlyEnd {
  int exitCode = 0;
  std::string standardOutput;
  std::vector<DiagnosticLine> standardError;
};
// Looks at the arguments (without the program name) before anything is set up.
using EarlyCheck = std::optional<EarlyEnd> (*)(const std::vector<std::string>& arguments);

// `early`, when given, may end the process before the terminal, the signals or any file is
// touched. `clock` stands in for the host's real clock when given (benchmark builds only).
int hostMain(int argc, char** argv, void (*program)(), Clock* clock = nullptr,
             EarlyCheck early = nullptr);

}  // namespace postsift::platform
