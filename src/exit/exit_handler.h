// The exit handler: shows and logs every abnormal end of the run in ERRORS.LOG.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/files.h"

namespace postsift {

inline constexpr std::string_view kErrorLogName = "ERRORS.LOG";
inline constexpr int maxOpenAttempts = 15;

// Puts ExitHandler into the process's exit hook, keeping what was there.
void installExitHandler();
// Run once by the platform at the end of the process.
void ExitHandler();
// Shows and logs the entry for the pending run-time error or the non-zero exit code.
void writeErrorLog();
// Opens ERRORS.LOG for appending, or creates it; reports nothing. The last open's outcome.
platform::FileStatus openErrorLog();

// The four upper-case hexadecimal digits of `value`.
std::string hexWord(std::uint16_t value);

}  // namespace postsift
