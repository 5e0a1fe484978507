// ERRORS.LOG as the tests read it.
#pragma once

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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

// The line that closes every entry in the log (the console does not show it).
inline const std::string kEntrySeparator(58, '-');

// Lines as the log holds them, each ended by CR LF.
inline std::string logLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The lines of a run-time error's entry as the console shows them, the address masked. A
// scripted run's clock gives the date 3/7/1999.
inline std::vector<std::string> errorEntryLines(int code, const std::string& description,
                                                const std::string& dateLine = "Date : 3/7/1999") {
  return {dateLine,          "Run-Time ERROR " + std::to_string(code) + " Has Occurred",
          description,       "Address of error:",
          "  Segment: XXXX", "  Offset:  XXXX"};
}

// A run-time error's whole entry as the log holds it, separator included, the address masked:
// compare it with maskedAddress(errorLogText()).
inline std::string errorEntry(int code, const std::string& description,
                              const std::string& dateLine = "Date : 3/7/1999") {
  std::vector<std::string> lines = errorEntryLines(code, description, dateLine);
  lines.push_back(kEntrySeparator);
  return logLines(lines);
}

}  // namespace postsift::testing
