#include "platform/process.h"

#include <atomic>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/console.h"
#include "platform/console_sink.h"
#include "platform/file_failure.h"
#include "platform/host.h"

namespace postsift::platform {

std::int16_t exitCode = 0;
ErrorAddress errorAddress;
ExitProcedure exitProcedure = nullptr;

namespace {

// Thrown to end the program at once; caught only by runProcess. Not a std::exception, so that
// nothing on the way can take it for an ordinary failure.
struct ProgramEnd {
  int code;
  ErrorAddress address;
  std::optional<FileFailure> failure;  // set when a file operation's failure ends the run
};

ProcessEnvironment* current = nullptr;
std::atomic<bool> breakFlag{false};
bool breakChecks = false;
// The first failure of the console's output, until the run acts on it.
int outputFailureCode = 0;
std::optional<DiagnosticLine> outputFailureLine;

std::uint16_t hashFileName(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  std::uint32_t h = 2166136261u;
  for (char c : path) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return static_cast<std::uint16_t>(h ^ (h >> 16));
}

void endWithPlatformReport() {
  char report[48];
  std::snprintf(report, sizeof report, "Runtime error %03d at %04X:%04X.", exitCode & 0xFF,
                errorAddress.segment, errorAddress.offset);
  consoleWriteShown(report);
  consoleNewLine();
}

}  // namespace

ErrorAddress placeOf(const std::source_location& where) {
  return ErrorAddress{hashFileName(where.file_name()),
                      static_cast<std::uint16_t>(where.line() == 0 ? 1 : where.line())};
}

void raiseRunTimeError(int code, std::source_location where) {
  throw ProgramEnd{code, placeOf(where), std::nullopt};
}

void raiseFileError(const FileStatus& status, std::source_location where) {
  // A break that came during the operation (it ended a wait) is what ends the run.
  checkBreak();
  throw ProgramEnd{status.code, placeOf(where), status.failure};
}

void haltProcess(int code) {
  throw ProgramEnd{code, ErrorAddress{}, std::nullopt};
}

ProcessEnvironment& currentEnvironment() {
  return *current;
}

void reportDiagnostic(const DiagnosticLine& line) {
  if (current->writeDiagnostic != nullptr) {
    current->writeDiagnostic(line.text() + "\n");
    return;
  }
  current->diagnostics.push_back(line.text());
}

void requestBreak() {
  breakFlag = true;
}
bool breakRequested() {
  return breakFlag;
}
void clearBreak() {
  breakFlag = false;
}
void checkBreak() {
  if (!breakChecks) return;
  if (outputFailureCode != 0) {
    breakChecks = false;  // the run ends once, and its end is not written where it failed
    const int code = outputFailureCode;
    outputFailureCode = 0;
    if (outputFailureLine) reportDiagnostic(*outputFailureLine);
    outputFailureLine.reset();
    if (code == 255) haltProcess(255);
    raiseRunTimeError(code);
  }
  if (breakFlag) {
    breakChecks = false;  // one break ends the run once
    haltProcess(255);
  }
}

void noteOutputFailure(int code, DiagnosticLine line) {
  if (!breakChecks || outputFailureCode != 0) return;
  outputFailureCode = code;
  if (!line.empty()) outputFailureLine = std::move(line);
}

int runProcess(ProcessEnvironment& environment, void (*program)()) {
  current = &environment;
  environment.screen = Screen(static_cast<std::uint8_t>(environment.startAttribute & 0x7F));
  exitCode = 0;
  errorAddress = {};
  exitProcedure = nullptr;
  fileOpenMode = 2;
  breakChecks = true;
  outputFailureCode = 0;
  outputFailureLine.reset();

  // The failures that ended the run, in order: the run's own, then that of an exit hook that
  // failed in turn (ERRORS.LOG that could not be written), which gives the exit code but does
  // not hide what came before it.
  std::vector<FileFailure> endedBy;
  auto record = [&endedBy](const ProgramEnd& end) {
    exitCode = static_cast<std::int16_t>(end.code);
    errorAddress = end.address;
    if (end.failure) endedBy.push_back(*end.failure);
  };
  try {
    program();
  } catch (const ProgramEnd& end) {
    record(end);
  }
  // The exit chain: the slot is emptied before each call, so a hook that itself fails is not
  // called again.
  breakChecks = false;
  while (exitProcedure != nullptr) {
    ExitProcedure next = exitProcedure;
    exitProcedure = nullptr;
    try {
      next();
    } catch (const ProgramEnd& end) {
      record(end);
    }
  }
  if (errorAddress.pending()) endWithPlatformReport();

  environment.filesOpenAtEnd = closeLeftOpenFiles();
  // Before the transcript's last line: in a log that takes both streams it stays last. (On a
  // terminal they are held until the screen is finished.)
  for (const FileFailure& failure : endedBy)
    reportDiagnostic(DiagnosticLine("postsift: ").add(describeFileFailure(failure)));
  if (environment.sink != nullptr) environment.sink->finish(environment.screen);
  return exitCode & 0xFF;
}

// The part of every host's entry that is the same on each (host.h).

int writeEarlyEnd(const EarlyEnd& end, const HostStreams& streams) {
  streams.writeOutput(end.standardOutput);
  std::string lines;
  for (const DiagnosticLine& line : end.standardError) lines += line.text() + "\n";
  streams.writeError(lines);
  return end.exitCode;
}

int runHosted(ProcessEnvironment& environment, void (*program)(), const HostStreams& streams,
              void (*restoreModes)()) {
  if (!environment.screenWaits) environment.writeDiagnostic = streams.writeError;
  const int code = runProcess(environment, program);
  // The terminal is back in its own modes before anything goes to standard error.
  restoreModes();
  streams.writeOutput(environment.standardOutput);
  std::string lines;
  for (const std::string& line : environment.diagnostics) lines += line + "\n";
  streams.writeError(lines);
  return code;
}

}  // namespace postsift::platform
