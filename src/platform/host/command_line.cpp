/*
 * Copies the arguments after the program name into strings of their own.
 */
#include "platform/host/command_line.h"

#include <algorithm>

namespace postsift::platform {

std::vector<std::string> commandLineArguments(int argc, const char* const* argv) {
  // With argc 0 both bounds are argv itself, so the range is empty.
  return std::vector<std::string>(argv + std::min(argc, 1), argv + std::max(argc, 0));
}

}  // namespace postsift::platform
