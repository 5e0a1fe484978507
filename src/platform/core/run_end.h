// The end of a run: the process status that the exit hook reads, the one exit hook, and the
// run-time errors and halts that end the program at once.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>

namespace postsift::platform {

struct ErrorAddress {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  bool pending() const { return segment != 0 || offset != 0; }
};

using ExitProcedure = void (*)();

// Process status, read by the exit hook.
extern std::int16_t exitCode;
extern ErrorAddress errorAddress;
extern ExitProcedure exitProcedure;

// The place of a source line, as the error address names it.
ErrorAddress placeOf(const std::source_location& where);

// Ends the program at once with run-time error `code`, raised at `where`.
[[noreturn]] void raiseRunTimeError(int code,
                                    std::source_location where = std::source_location::current());
// As raiseRunTimeError, for a failure that `why` names on standard error (a line made safe,
// without its line end) once the screen is finished; `hint`, when given, is a line after it that
// says what to check.
[[noreturn]] void raiseFailure(int code, std::string why,
                               std::source_location where = std::source_location::current());
[[noreturn]] void raiseFailure(int code, std::string why, std::string hint,
                               std::source_location where = std::source_location::current());
// Ends the program at once with `code`, no run-time error pending.
[[noreturn]] void haltProcess(int code);

// Thrown to end the program at once; caught only by the run process. Not a std::exception, so
// that nothing on the way can take it for an ordinary failure.
struct RunEnd {
  int code = 0;
  ErrorAddress address;
  // A line for standard error, made safe and without its line end, that says what ended the
  // run: said at once, or once the screen is finished when `whyAfterScreen`; `hint`, when not
  // empty, right after it.
  std::string why;
  bool whyAfterScreen = false;
  std::string hint;
};

}  // namespace postsift::platform
