// The part of every host's entry that is the same on each.
#include "platform/host/host.h"

#include <string>

#include "platform/host/run_process.h"

namespace postsift::platform {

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
