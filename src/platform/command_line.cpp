#include "platform/command_line.h"

#include <string_view>

namespace postsift::platform {

std::vector<std::string> commandLineArguments(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    std::string piece;
    for (char c : std::string_view(argv[i])) {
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

}  // namespace postsift::platform
