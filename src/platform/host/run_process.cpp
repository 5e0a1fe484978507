#include "platform/host/run_process.h"

#include <cstdio>
#include <string_view>

#include "platform/console/console.h"
#include "platform/console/console_sink.h"
#include "platform/core/break_flag.h"
#include "platform/core/run_end.h"
#include "platform/files/files.h"

namespace postsift::platform {

namespace {

ProcessEnvironment* current = nullptr;

// The failures that ended the run, in order: the run's own, then that of an exit hook that
// failed in turn (ERRORS.LOG that could not be written), which gives the exit code but does
// not hide what came before it; and what the exit hooks said of them.
std::vector<std::string> endedBy;

void endWithPlatformReport() {
  char report[48];
  std::snprintf(report, sizeof report, "Runtime error %03d at %04X:%04X.", exitCode & 0xFF,
                errorAddress.segment, errorAddress.offset);
  consoleWriteShown(report);
  consoleNewLine();
}

// A line for standard error that is made safe already.
void tell(const std::string& line) {
  if (current->writeDiagnostic != nullptr) {
    current->writeDiagnostic(line + "\n");
    return;
  }
  current->diagnostics.push_back(line);
}

}  // namespace

ProcessEnvironment& currentEnvironment() {
  return *current;
}

void reportDiagnostic(const DiagnosticLine& line) {
  tell(line.text());
}

void reportAfterEnd(const DiagnosticLine& line) {
  endedBy.push_back(line.text());
}

int runProcess(ProcessEnvironment& environment, void (*program)()) {
  current = &environment;
  environment.screen = Screen(static_cast<std::uint8_t>(environment.startAttribute & 0x7F));
  bindConsole({&environment.screen, environment.sink, environment.keyboard, environment.clock,
               environment.screenWaits, &environment.standardOutput});
  exitCode = 0;
  errorAddress = {};
  exitProcedure = nullptr;
  fileOpenMode = 2;
  startBreakChecks();

  endedBy.clear();
  auto record = [](const RunEnd& end) {
    exitCode = static_cast<std::int16_t>(end.code);
    errorAddress = end.address;
    for (const std::string* line : {&end.why, &end.hint}) {
      if (line->empty()) continue;
      if (end.whyAfterScreen) {
        endedBy.push_back(*line);
      } else {
        tell(*line);
      }
    }
  };
  try {
    program();
  } catch (const RunEnd& end) {
    record(end);
  }
  // The exit chain: the slot is emptied before each call, so a hook that itself fails is not
  // called again.
  stopBreakChecks();
  while (exitProcedure != nullptr) {
    ExitProcedure next = exitProcedure;
    exitProcedure = nullptr;
    try {
      next();
    } catch (const RunEnd& end) {
      record(end);
    }
  }
  if (errorAddress.pending()) endWithPlatformReport();

  environment.filesOpenAtEnd = closeLeftOpenFiles();
  // Before the transcript's last line: in a log that takes both streams it stays last. (On a
  // terminal they are held until the screen is finished.)
  for (const std::string& line : endedBy) tell(line);
  if (environment.sink != nullptr) environment.sink->finish(environment.screen);
  return exitCode & 0xFF;
}

}  // namespace postsift::platform
