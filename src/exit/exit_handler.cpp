#include "exit/exit_handler.h"

#include <string>
#include <vector>

#include "exit/error_texts.h"
#include "platform/console/console.h"
#include "platform/core/run_end.h"
#include "platform/files/file_failure.h"
#include "platform/files/files.h"
#include "platform/host/run_process.h"
#include "run/command_options.h"
#include "run/run_totals.h"
#include "run/way_back.h"

namespace postsift {

namespace {

platform::ExitProcedure previousExitProcedure = nullptr;
platform::TextFile errorLog;

const std::string logSeparator(58, '-');

// Repeats `attempt` at once, with no wait, until it opens the log or has been tried 15 times;
// a link refused in the log's place is refused again however often it is tried. The last
// attempt's outcome.
template <typename Attempt>
platform::FileStatus tryToOpen(Attempt attempt) {
  platform::FileStatus status;
  for (int counter = 1; counter <= maxOpenAttempts; ++counter) {
    status = attempt();
    if (status.ok() || status.failure.refusedLink) break;
  }
  return status;
}

}  // namespace

std::string hexWord(std::uint16_t value) {
  static constexpr char hexDigits[] = "0123456789ABCDEF";
  std::string digits(4, '0');
  for (int i = 3; i >= 0; --i, value = static_cast<std::uint16_t>(value >> 4)) {
    digits[static_cast<std::size_t>(i)] = hexDigits[value & 0xF];
  }
  return digits;
}

void installExitHandler() {
  previousExitProcedure = platform::exitProcedure;
  platform::exitProcedure = &ExitHandler;
}

void ExitHandler() {
  if (runTotals.walkBegan) {
    // Not the completion, ESC or the end of the answers: an error or a break cut the walk.
    const std::int16_t code = platform::exitCode;
    const bool soFar = platform::errorAddress.pending() || (code != 0 && code != kExitIncomplete);
    platform::consoleNoteTotals(totalsLines(commandOptions.dryRun, soFar));
    // However the run ended: the deletions it made are as easily set back.
    if (scanDeleted()) platform::consoleNoteAfterTotals(wayBackLine());
  }
  writeErrorLog();
  platform::exitProcedure = previousExitProcedure;
}

platform::FileStatus openErrorLog() {
  // A log that was not there when looked for is created, even when it is there by the second
  // look: another run that ends at the same time may have just made it, and the create opens
  // that one (keeping its entry) rather than leave this run with no log at all.
  const bool existed = platform::fileExists(kErrorLogName);
  platform::FileStatus opened;
  if (existed) opened = tryToOpen([] { return errorLog.openAppend(kErrorLogName); });
  if ((!existed || opened.failed()) && !opened.failure.refusedLink &&
      (!existed || !platform::fileExists(kErrorLogName))) {
    opened = tryToOpen(
        [] { return errorLog.openAppend(kErrorLogName, platform::TextFile::Missing::kCreate); });
  }
  return opened;
}

void writeErrorLog() {
  const platform::Date date = platform::currentDate();
  const bool runTimeError = platform::errorAddress.pending();
  const std::int16_t code = platform::exitCode;
  if (!runTimeError && code == 0) return;

  std::vector<std::string> lines;
  lines.push_back("Date : " + std::to_string(date.month) + "/" + std::to_string(date.day) + "/" +
                  std::to_string(date.year));
  if (runTimeError) {
    lines.push_back("Run-Time ERROR " + std::to_string(code) + " Has Occurred");
    lines.push_back(errorDescription(code));
    lines.push_back("Address of error:");
    lines.push_back("  Segment: " + hexWord(platform::errorAddress.segment));
    lines.push_back("  Offset:  " + hexWord(platform::errorAddress.offset));
  } else {
    lines.push_back("Program Termination");
    lines.push_back(exitReason(code));
  }

  const platform::FileStatus opened = openErrorLog();
  for (const std::string& line : lines) {
    platform::consoleWriteShown(line);
    platform::consoleNewLine();
  }
  // A link planted in the log's place (another user's, in a folder he may write) leads to a
  // file that is not the log: it gets no entry, and the run keeps its own exit code.
  if (opened.failure.refusedLink) {
    platform::reportAfterEnd(DiagnosticLine("postsift: ")
                                 .add(platform::describeFileFailure(opened.failure))
                                 .program("; no entry was written"));
  } else {
    lines.push_back(logSeparator);
    for (const std::string& line : lines) platform::ioCheck(errorLog.writeLine(line));
    platform::ioCheck(errorLog.flush());
    platform::ioCheck(errorLog.close());
  }

  if (!runTimeError) platform::waitMilliseconds(1000);
  platform::errorAddress = {};
}

}  // namespace postsift
