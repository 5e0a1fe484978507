// The words for run-time error numbers and for exit codes, as shown and logged.
#pragma once

#include <cstdint>
#include <string>

namespace postsift {

// The exit code of a run that ended on its own terms but did not search everything it was
// asked to: a base passed over, or the piped answers ended.
inline constexpr int kSearchIncompleteCode = 10;

// A category prefix by range, then the message of the exact code, or the code in decimal.
std::string errorDescription(std::int16_t code);
// The reason text of codes 0 to 10, or the code in decimal.
std::string exitReason(std::int16_t code);

}  // namespace postsift
