// The text helpers against the rules written out the slow way: `parseCount`, `upcaseText` and
// `stripColorCodes` on any text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "run/configuration.h"
#include "text/normalize.h"

namespace {

using postsift::parseCount;
using postsift::stripColorCodes;
using postsift::upcaseText;

void require(bool condition) {
  if (!condition) std::abort();
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The count rules step by step: blanks and tabs around it dropped, empty is 0; else a "+" or
// none, decimal digits or "$" and hex digits up to the very end, and a value up to 255.
std::optional<std::uint8_t> referenceCount(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return 0;
  if (text.front() == '+') text.remove_prefix(1);
  const bool hex = !text.empty() && text.front() == '$';
  if (hex) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (hex ? hexValue(c) < 0 : (c < '0' || c > '9')) return std::nullopt;
  }
  const std::size_t first = text.find_first_not_of('0');
  const std::string significant =
      first == std::string::npos ? "0" : std::string(text.substr(first));
  if (significant.size() > 3) return std::nullopt;
  const unsigned long value = std::strtoul(significant.c_str(), nullptr, hex ? 16 : 10);
  if (value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

// Repeated search and delete, as the rules state it: the whole pipe pass, then the caret pass.
std::string referenceStrip(std::string_view text) {
  std::string copy(text.substr(0, 255));
  for (std::size_t at; (at = copy.find('|')) != std::string::npos;) copy.erase(at, 3);
  for (std::size_t at; (at = copy.find('^')) != std::string::npos;) copy.erase(at, 2);
  return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  require(parseCount(text) == referenceCount(text));

  const auto upper = upcaseText(text);
  require(upper.size() == std::min<std::size_t>(size, 80));
  for (std::size_t i = 0; i < upper.size(); ++i) {
    const char c = text[i];
    require(upper.view()[i] == (c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c));
  }

  const auto stripped = stripColorCodes(text);
  require(stripped.view() == referenceStrip(text));
  require(stripped.view().find_first_of("|^") == std::string_view::npos);
  return 0;
}
