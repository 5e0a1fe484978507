#include "platform/files/device_names.h"

#include <array>

namespace postsift::platform {

namespace {

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Code page 437's superscript two: COM² and LPT² are devices as well (Windows has ¹ and ³
// too, which the code page lacks).
constexpr char kSuperscriptTwo = '\xFD';

bool isDevice(std::string_view name) {
  static constexpr std::array<std::string_view, 6> kFixed = {"CON", "PRN",    "AUX",
                                                             "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view fixed : kFixed) {
    if (name == fixed) return true;
  }
  if (name.size() != 4 || (name.substr(0, 3) != "COM" && name.substr(0, 3) != "LPT")) {
    return false;
  }
  const char number = name[3];
  return (number >= '0' && number <= '9') || number == kSuperscriptTwo;
}

}  // namespace

std::string windowsDeviceOf(std::string_view path) {
  std::string_view name = path;
  const std::size_t separator = name.find_last_of("\\/");
  if (separator != std::string_view::npos) name.remove_prefix(separator + 1);
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  name = name.substr(0, name.find_first_of(".:"));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  std::string folded;
  for (char c : name) folded += upper(c);
  return isDevice(folded) ? folded : std::string();
}

}  // namespace postsift::platform
