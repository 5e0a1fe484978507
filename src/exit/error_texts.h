// The words for run-time error numbers and for exit codes, as shown and logged.
#pragma once

#include <cstdint>
#include <string>

namespace postsift {

// The exit code of a run that left undone part of what it was asked to do: a search that did
// not reach everything (a base passed over, the piped answers ended), an undelete that did not
// restore every line.
inline constexpr int kExitIncomplete = 10;

// A category prefix by range, then the message of the exact code, or the code in decimal.
std::string errorDescription(std::int16_t code);
// The reason text of codes 0 to 10, or the code in decimal.
std::string exitReason(std::int16_t code);

}  // namespace postsift
