// The process entry on a POSIX host.
#include "platform/host.h"

#include <unistd.h>

#include <memory>

#include "platform/command_line.h"
#include "platform/posix/clock.h"
#include "platform/posix/terminal.h"
#include "platform/process.h"

namespace postsift::platform {

namespace {

// Lines made safe (DiagnosticLine::text), each followed by a line end.
void writeStandardError(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  posix::writeAll(STDERR_FILENO, text);
}

}  // namespace

int hostMain(int argc, char** argv, void (*program)(), Clock* clock, EarlyCheck early) {
  const int closedStreams = posix::openClosedStandardStreams();
  std::vector<std::string> arguments = commandLineArguments(argc, argv);
  if (early != nullptr) {
    if (const std::optional<EarlyEnd> end = early(arguments)) {
      posix::writeAll(STDOUT_FILENO, end->standardOutput);
      std::vector<std::string> lines;
      for (const DiagnosticLine& line : end->standardError) lines.push_back(line.text());
      writeStandardError(lines);
      return end->exitCode;
    }
  }

  const bool inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
  const bool outputIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  posix::installSignalHandlers(outputIsTerminal);
  if (inputIsTerminal) posix::enterKeyMode(STDIN_FILENO);
  // Every way out of here puts the terminal back; an exit elsewhere has the atexit hook.
  struct ModesGuard {
    ~ModesGuard() { posix::restoreTerminalModes(); }
  } guard;

  posix::SystemClock systemClock;
  posix::InputKeyboard keyboard(STDIN_FILENO, inputIsTerminal);
  std::unique_ptr<ConsoleSink> sink;
  if (outputIsTerminal) {
    auto terminal = std::make_unique<posix::TerminalSink>(STDOUT_FILENO);
    keyboard.onContinued([](void* shown) { static_cast<posix::TerminalSink*>(shown)->redraw(); },
                         terminal.get());
    sink = std::move(terminal);
  } else {
    sink = std::make_unique<posix::TextSink>(STDOUT_FILENO, (closedStreams & 2) != 0);
  }

  ProcessEnvironment environment;
  environment.arguments = std::move(arguments);
  environment.processId = static_cast<std::uint32_t>(::getpid());
  environment.keyboard = &keyboard;
  environment.clock = clock != nullptr ? clock : &systemClock;
  environment.sink = sink.get();
  environment.screenWaits = outputIsTerminal;
  const int code = runProcess(environment, program);
  // The terminal is back in its own modes before anything goes to standard error.
  posix::restoreTerminalModes();
  posix::writeAll(STDOUT_FILENO, environment.standardOutput);
  writeStandardError(environment.diagnostics);
  return code;
}

}  // namespace postsift::platform
