// ERRORS.LOG as the tests read it.
#pragma once

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "board_plan/board_plan.h"

namespace postsift::testing {

// The log's text; reading a log that is not there fails the test.
inline std::string errorLogText(const std::filesystem::path& log = "ERRORS.LOG") {
  const auto bytes = readFile(log);
  return {bytes.begin(), bytes.end()};
}

// The text with the address of each entry masked: the four upper-case hex digits of each
// half differ by build and become XXXX. (By hand, not by regex: the fault sweep masks
// thousands of texts, under the sanitizers too.)
inline std::string maskedAddress(std::string text) {
  const auto isHexDigit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  for (const char* label : {"  Segment: ", "  Offset:  "}) {
    for (std::size_t at = text.find(label); at != std::string::npos;
         at = text.find(label, at + 1)) {
      const std::size_t digits = at + std::strlen(label);
      if (digits + 4 <= text.size() &&
          std::all_of(text.begin() + static_cast<long>(digits),
                      text.begin() + static_cast<long>(digits + 4), isHexDigit))
        text.replace(digits, 4, "XXXX");
    }
  }
  return text;
}

}  // namespace postsift::testing
