// The process entry on a Windows host.
#include "platform/host/host.h"

#include <windows.h>
// shellapi.h builds on windows.h.
#include <shellapi.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/terminal_choice.h"
#include "platform/console/windows/console.h"
#include "platform/console/windows/console_model.h"
#include "platform/host/run_process.h"
#include "platform/host/windows/clock.h"
#include "text/wide_text.h"

namespace postsift::platform {

namespace {

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// The arguments as Windows programs take them (quotes around a path with blanks), from the
// UTF-16 command line, in UTF-8 like every host text: a path keeps every character.
std::vector<std::string> windowsArguments() {
  int count = 0;
  LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; words != nullptr && i < count; ++i) {
    arguments.push_back(utf8FromWide(words[i]));
  }
  if (words != nullptr) ::LocalFree(words);
  return arguments;
}

// The processes on our console, ours among them: none when there is no console.
DWORD consoleProcesses() {
  DWORD ids[2];
  return ::GetConsoleProcessList(ids, 2);
}

// A console made for this process alone closes with it: what it showed stays until a key,
// at most a minute. The exit code is decided already.
void waitBeforeWindowCloses(DWORD processesAtStart, HANDLE input, HANDLE output) {
  if (!windows::waitsBeforeClosing(processesAtStart, isConsole(input), isConsole(output))) return;
  windows::installBreakHandler();  // a break ends the wait, not the process
  windows::waitForKeyBeforeClosing(input, output, 60 * 1000);
}

constexpr HostStreams kStreams{
    [](std::string_view bytes) {
      windows::writeStandardOutput(::GetStdHandle(STD_OUTPUT_HANDLE), bytes);
    },
    [](std::string_view lines) {
      windows::writeStandardError(::GetStdHandle(STD_ERROR_HANDLE), lines);
    }};

}  // namespace

HostShell hostShell() {
  return HostShell::kCommandPrompt;
}

int hostMain(int, char**, void (*program)(), Clock* clock, EarlyCheck early) {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  // Counted now: a window made for this start is one that nobody else came to.
  const DWORD processesAtStart = consoleProcesses();
  std::vector<std::string> arguments = windowsArguments();
  StartPlan plan;
  if (early != nullptr) {
    plan = early(arguments);
    if (plan.end) {
      const int code = writeEarlyEnd(*plan.end, kStreams);
      waitBeforeWindowCloses(processesAtStart, input, output);
      return code;
    }
  }

  // Plain lines take no keys and draw nothing: the console's modes are not touched.
  const bool inputIsConsole = !plan.plainLines && isConsole(input);
  const bool outputIsConsole = !plan.plainLines && isConsole(output);
  windows::installBreakHandler();
  if (inputIsConsole) windows::enterKeyMode(input);
  if (outputIsConsole) windows::rememberOutputState(output);
  // Every way out of here puts the console back; an exit elsewhere has the atexit hook.
  struct ConsoleGuard {
    ~ConsoleGuard() { windows::restoreConsole(); }
  } guard;

  windows::SystemClock systemClock;
  std::unique_ptr<Keyboard> keyboard;
  // A console is read only when a key is asked for; a pipe is read ahead.
  if (isConsole(input)) {
    keyboard = std::make_unique<windows::ConsoleKeyboard>(input);
  } else {
    keyboard = std::make_unique<windows::StreamKeyboard>(input);
  }
  std::unique_ptr<ConsoleSink> sink;
  ProcessEnvironment environment;
  if (plan.plainLines) {
    // On a console window as its characters, elsewhere the bytes the Linux build writes.
    sink = std::make_unique<windows::TranscriptSink>(output, isConsole(output),
                                                     TranscriptOf::kOutputLines);
  } else if (outputIsConsole) {
    // The colour under the cursor at start, as the console can tell it.
    environment.startAttribute = windows::currentAttribute(output);
    // A window that cannot show the screen gets the plain transcript, after a line that says
    // why; keys and waits stay as they are.
    const TerminalChoice choice =
        chooseTerminal(hostTerminalFacts(windows::windowSize(output), true));
    if (!choice.fullScreen) {
      [[maybe_unused]] const DWORD ignored = windows::writeConsoleText(output, choice.why + "\n");
      sink = std::make_unique<windows::TranscriptSink>(output, true, TranscriptOf::kConsole,
                                                       windows::windowSize(output).columns);
    } else {
      sink = std::make_unique<windows::ConsoleWindowSink>(
          output, static_cast<std::uint8_t>(environment.startAttribute & 0x7F), choice.colour);
    }
  } else {
    sink = std::make_unique<windows::TranscriptSink>(output);
  }

  environment.arguments = std::move(arguments);
  environment.processId = static_cast<std::uint32_t>(::GetCurrentProcessId());
  environment.keyboard = keyboard.get();
  environment.clock = clock != nullptr ? clock : &systemClock;
  environment.sink = sink.get();
  environment.screenWaits = outputIsConsole;
  const int code = runHosted(environment, program, kStreams, windows::restoreConsole);
  waitBeforeWindowCloses(processesAtStart, input, output);
  return code;
}

}  // namespace postsift::platform
