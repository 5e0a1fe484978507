// The process entry on a POSIX host.
#include "platform/host.h"

#include <unistd.h>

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

constexpr HostStreams kStreams{
    [](std::string_view bytes) { posix::writeAll(STDOUT_FILENO, bytes); },
    [](std::string_view lines) { posix::writeAll(STDERR_FILENO, lines); }};

}  // namespace

int hostMain(int argc, char** argv, void (*program)(), Clock* clock, EarlyCheck early) {
  const int closedStreams = posix::openClosedStandardStreams();
  std::vector<std::string> arguments = commandLineArguments(argc, argv);
  StartPlan plan;
  if (early != nullptr) {
    plan = early(arguments);
    if (plan.end) return writeEarlyEnd(*plan.end, kStreams);
  }

  // Plain lines take no keys and draw nothing: the terminal is not touched.
  const bool inputIsTerminal = !plan.plainLines && ::isatty(STDIN_FILENO) == 1;
  const bool outputIsTerminal = !plan.plainLines && ::isatty(STDOUT_FILENO) == 1;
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
  const TerminalChoice choice =
      chooseTerminal(hostTerminalFacts(posix::terminalSize(STDOUT_FILENO), false));
  std::unique_ptr<ConsoleSink> sink;
  if (plan.plainLines) {
    sink = std::make_unique<posix::TextSink>(STDOUT_FILENO, (closedStreams & 2) != 0,
                                             TranscriptOf::kOutputLines);
  } else if (outputIsTerminal && !choice.fullScreen) {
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
  return runHosted(environment, program, kStreams, posix::restoreTerminalModes);
}

}  // namespace postsift::platform
