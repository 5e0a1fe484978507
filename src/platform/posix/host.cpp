// The process entry on a POSIX host.
#include "platform/host.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/command_line.h"
#include "platform/posix/clock.h"
#include "platform/posix/terminal.h"
#include "platform/process.h"
#include "platform/terminal_choice.h"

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
  // What the terminal says of itself, decided once: a terminal that cannot show the screen
  // gets the plain transcript, after a line that says why; keys and waits stay as they are.
  const auto variable = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  };
  const TerminalChoice choice =
      chooseTerminal({variable("TERM"), variable("NO_COLOR"), posix::terminalSize(STDOUT_FILENO)});
  std::unique_ptr<ConsoleSink> sink;
  if (outputIsTerminal && !choice.fullScreen) {
    posix::writeAll(STDOUT_FILENO, choice.why + "\n");
    sink = std::make_unique<posix::TextSink>(STDOUT_FILENO, false);
  } else if (outputIsTerminal) {
    auto terminal = std::make_unique<posix::TerminalSink>(STDOUT_FILENO, choice.colour);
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
  if (!outputIsTerminal) {
    environment.writeDiagnostic = [](const std::string& line) {
      posix::writeAll(STDERR_FILENO, line + "\n");
    };
  }
  const int code = runProcess(environment, program);
  // The terminal is back in its own modes before anything goes to standard error.
  posix::restoreTerminalModes();
  posix::writeAll(STDOUT_FILENO, environment.standardOutput);
  writeStandardError(environment.diagnostics);
  return code;
}

}  // namespace postsift::platform
