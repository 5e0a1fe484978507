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

// The count rules step by step: blanks, a sign, decimal digits or "$" and hex digits up to the
// very end, a value that fits 32 bits, then its low 8 bits.
std::uint8_t referenceCount(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  std::string digits(text.substr(i));
  if (digits.empty()) return 0;
  for (char c : digits) {
    if (hex ? hexValue(c) < 0 : (c < '0' || c > '9')) return 0;
  }
  std::int64_t value;
  if (hex) {
    const std::size_t first = digits.find_first_not_of('0');
    const std::string significant = first == std::string::npos ? "0" : digits.substr(first);
    if (significant.size() > 8) return 0;
    const auto bits = static_cast<std::uint32_t>(std::strtoul(significant.c_str(), nullptr, 16));
    value = static_cast<std::int32_t>(bits);  // all 32 bits: $FFFFFFFF is -1
    if (negative) value = -value;
  } else {
    const std::size_t first = digits.find_first_not_of('0');
    const std::string significant = first == std::string::npos ? "0" : digits.substr(first);
    if (significant.size() > 10) return 0;
    value = std::strtoll(significant.c_str(), nullptr, 10);
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return 0;
  }
  return static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) & 0xFF);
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
  // parseCount sees a line of at most 80 characters; so does the reference.
  require(parseCount(text.substr(0, 80)) == referenceCount(text.substr(0, 80)));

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
