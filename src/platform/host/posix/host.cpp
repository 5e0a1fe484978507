// The process entry on a POSIX host.
#include "platform/host/host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "platform/console/posix/terminal.h"
#include "platform/console/terminal_choice.h"
#include "platform/host/command_line.h"
#include "platform/host/posix/clock.h"
#include "platform/host/run_process.h"

namespace postsift::platform {

namespace {

// Puts /dev/null on each of the standard descriptors 0 to 2 that is closed, so that no file or
// pipe opened later becomes one; says which were closed (bit 0 for standard input, and so on).
// First thing at start, before anything else is opened.
int openClosedStandardStreams() {
  int closed = 0;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed |= 1 << fd;
    // The lowest free descriptor is this one: those below it are open by now.
    const int opened = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
  return closed;
}

constexpr HostStreams kStreams{
    [](std::string_view bytes) { posix::writeAll(STDOUT_FILENO, bytes); },
    [](std::string_view lines) { posix::writeAll(STDERR_FILENO, lines); }};

}  // namespace

HostShell hostShell() {
  return HostShell::kPosix;
}

int hostMain(int argc, char** argv, void (*program)(), Clock* clock, EarlyCheck early) {
  const int closedStreams = openClosedStandardStreams();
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
    sink = std::make_unique<posix::TextSink>(STDOUT_FILENO, false, TranscriptOf::kConsole,
                                             posix::terminalSize(STDOUT_FILENO).columns);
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
