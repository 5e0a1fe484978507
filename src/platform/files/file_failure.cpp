/*
 * Turns a failed file operation into one line of text and, through raiseFileError, into a raised
 * failure with that line. The reason is filled in earlier: the file layer calls reasonForCode
 * while building a failure whose cause has no words, and describeFileFailure prints what it finds.
 */
#include "platform/files/file_failure.h"

#include <cerrno>
#include <cstring>

#include "platform/core/break_flag.h"
#include "platform/core/run_end.h"

namespace postsift::platform {

namespace {

const char* verb(FileOperation operation) {
  switch (operation) {
    case FileOperation::kOpen:
      return "open";
    case FileOperation::kCreate:
      return "create";
    case FileOperation::kRead:
      return "read";
    case FileOperation::kWrite:
      return "write";
    case FileOperation::kSeek:
      return "seek in";
    case FileOperation::kSize:
      return "take the size of";
    case FileOperation::kFlush:
      return "flush";
    case FileOperation::kClose:
      return "close";
    case FileOperation::kIdentify:
      return "look up";
    case FileOperation::kLock:
      return "lock";
    case FileOperation::kCut:
      return "cut short";
  }
  // Reached only by a value outside the enumerators above; without a default, compilers can warn
  // when a new one has no verb.
  return "use";
}

}  // namespace

DiagnosticLine describeFileFailure(const FileFailure& failure) {
  DiagnosticLine line("cannot ");
  line.program(verb(failure.operation)).program(" ").add(failure.givenOrigin, failure.givenPath);
  // The colon belongs to the place: with none known, the line reads `cannot open X (reason)`.
  if (!failure.hostPlace.empty()) line.program(": ").host(failure.hostPlace);
  line.program(" (").host(failure.reason).program(")");
  return line;
}

std::string reasonForCode(IoStatus code) {
  switch (code) {
    case dosError::kFileNotFound:
    case dosError::kPathNotFound:
      // A missing file and a missing directory share these words; only the code tells them apart.
      return std::strerror(ENOENT);
    case dosError::kTooManyOpenFiles:
      return std::strerror(EMFILE);
    case dosError::kAccessDenied:
      return std::strerror(EACCES);
    case dosError::kBadHandle:
      return std::strerror(EBADF);
    case dosError::kFileExists:
      return std::strerror(EEXIST);
    case dosError::kReadPastEnd:
      return "read past the end";
    case dosError::kNotOpen:
      return "file not open";
    case dosError::kNotOpenForInput:
      return "file not open for input";
    case dosError::kNotOpenForOutput:
      return "file not open for output";
    default:
      // Codes without a case end here, such as the kBadAccessCode with which DataFile::open
      // refuses a mode.
      return std::strerror(EIO);
  }
}

void raiseFileError(const FileStatus& status, std::source_location where) {
  // A break that came during the operation (it ended a wait) is what ends the run.
  checkBreak();
  raiseFailure(status.code,
               DiagnosticLine("postsift: ").add(describeFileFailure(status.failure)).text(), where);
}

}  // namespace postsift::platform
