// The process entry on the host system: binds the console to the terminal (or to plain text
// when standard output is not one), the keyboard, the clock and the break signals, runs
// `program` as a whole process and returns its exit code.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/diagnostic_line.h"

namespace postsift::platform {

class Clock;
struct ProcessEnvironment;

// An end before the run starts: what goes to standard output (the program's own text) and
// the lines for standard error, and the exit code.
struct EarlyEnd {
  int exitCode = 0;
  std::string standardOutput;
  std::vector<DiagnosticLine> standardError;
};
// What the arguments ask of the host, decided before anything is set up: an end at once, or a
// run. A run that shows no screen (an undelete) writes only its own lines, on a terminal as
// well (platform::writeOutputLines); it reads no keys, makes no screen waits and leaves the
// terminal's modes as they are. Its break handling is a scan's.
struct StartPlan {
  std::optional<EarlyEnd> end;
  bool plainLines = false;
};
// Looks at the arguments (without the program name) before anything is set up.
using EarlyCheck = StartPlan (*)(const std::vector<std::string>& arguments);

// `early`, when given, may end the process before the terminal, the signals or any file is
// touched. `clock` stands in for the host's real clock when given (benchmark builds only).
int hostMain(int argc, char** argv, void (*program)(), Clock* clock = nullptr,
             EarlyCheck early = nullptr);

// What each host's entry does the same way, given how the host writes its standard streams.
// A failure to write there is heard of by nobody: nobody is left to tell.
struct HostStreams {
  void (*writeOutput)(std::string_view bytes);
  // Whole lines for standard error, made safe (valid UTF-8), each ended by a line feed.
  void (*writeError)(std::string_view lines);
};

// The shell that a command typed on this host goes through: what a command the run shows for
// typing back (the way back from its deletions) is quoted for.
enum class HostShell { kPosix, kCommandPrompt };
HostShell hostShell();

// Writes what `end` has for standard output, then its lines for standard error; returns its
// exit code.
int writeEarlyEnd(const EarlyEnd& end, const HostStreams& streams);

// Runs `program` in the `environment` the host has filled in, then, once `restoreModes` has put
// the terminal or console back in its own modes, writes what the run left for standard output
// and standard error; returns the exit code. A run without its screen waits (the output is no
// terminal) writes each line for standard error when it is made instead.
int runHosted(ProcessEnvironment& environment, void (*program)(), const HostStreams& streams,
              void (*restoreModes)());

}  // namespace postsift::platform
