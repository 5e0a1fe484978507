/*
 * Drops the program name and cuts the rest at blanks and control characters, so one argument can
 * become several or none.
 */
#include "platform/command_line.h"

#include <algorithm>

namespace postsift::platform {

std::vector<std::string> splitArguments(const std::vector<std::string>& given) {
  std::vector<std::string> arguments;
  for (const std::string& argument : given) {
    std::string piece;
    for (char c : argument) {
      // Without the cast, bytes above 127 would be negative where char is signed and would count
      // as separators.
      if (static_cast<unsigned char>(c) > 32) {
        piece += c;
      } else if (!piece.empty()) {
        arguments.push_back(std::move(piece));
        piece.clear();
      }
    }
    if (!piece.empty()) arguments.push_back(std::move(piece));
  }
  return arguments;
}

std::vector<std::string> commandLineArguments(int argc, const char* const* argv) {
  // With an argc of 0 the range starts at argv itself and stays empty.
  return splitArguments(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
}

}  // namespace postsift::platform
