#include "run/configuration.h"

#include <algorithm>
#include <string>

#include "platform/console.h"
#include "run/command_options.h"
#include "run/screen_layout.h"
#include "text/encoding.h"
#include "text/normalize.h"

namespace postsift {

ScanSettings scanSettings;
platform::TextFile configFile;

namespace {

ShortString<80> configLine;

// Lines are taken whole (up to far more bytes than any capacity needs, even in UTF-8), and
// cut only once they are in code page 437, so that no character is cut in half.
constexpr std::size_t kWholeLine = 1024;

std::string readWholeLine() {
  std::string line;
  platform::ioCheck(configFile.readLine(line, kWholeLine));
  return line;
}

// A line written on a UTF-8 system, as the board stores text; any other line as its bytes.
ShortString<80> readConfigLine(std::size_t capacity) {
  std::string line = readWholeLine();
  if (std::optional<std::string> converted = utf8ToCp437(line)) line = std::move(*converted);
  line.resize(std::min(line.size(), capacity));
  return ShortString<80>(line);
}

// Reads a count line; a count the lists have no room for is refused rather than dropped, so
// that no listed user or word is silently left unfiltered.
std::uint8_t readCount() {
  configLine = readConfigLine(80);
  std::uint8_t count = parseCount(configLine.view());
  if (count > kMaxListEntries) platform::raiseRunTimeError(platform::dosError::kBadNumericFormat);
  return count;
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::uint8_t parseCount(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  const int base = hex ? 16 : 10;
  if (i == text.size()) return 0;
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = digitValue(text[i]);
    if (digit < 0 || digit >= base) return 0;
    magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    if (magnitude > 0xFFFFFFFFull) return 0;
  }
  std::int64_t value;
  if (hex) {
    // Hexadecimal fills 32 bits as they are: $FFFFFFFF is -1.
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    if (negative) value = -value;
  } else {
    value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (value > INT32_MAX || value < INT32_MIN) return 0;
  }
  return static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) & 0xFF);
}

void loadConfiguration() {
  moveCursor(1, kStatusRow);
  selectColor(valueColor);
  const std::string& argument = commandOptions.configPath;
  if (argument.empty()) {
    platform::consoleWrite("Reading POSTSIFT.CFG...");
  } else {
    platform::consoleWrite("Reading ");
    platform::consoleWrite(upcaseText(argument).view());
    platform::consoleWrite("...");
  }
  platform::consoleNoteShown(kStatusRow, platform::consoleRow());
  platform::waitMilliseconds(1000);

  const std::string name = argument.empty() ? std::string(defaultConfigName) : argument;
  platform::ioCheck(configFile.openRead(name));

  ScanSettings& s = scanSettings;
  // The board's directory is a path of this host, whose names are in its own encoding: kept
  // as its bytes.
  s.bbsDirectory = readWholeLine();
  s.fieldMode = upcaseText(readConfigLine(4));
  s.actionMode = upcaseText(readConfigLine(4));

  s.userCount = readCount();
  for (int i = 0; i < s.userCount; ++i) {
    configLine = readConfigLine(80);
    s.userNames[i] = ShortString<50>(configLine);
    s.userNames[i] = upcaseText(s.userNames[i]);
  }
  s.wordCount = readCount();
  for (int i = 0; i < s.wordCount; ++i) {
    configLine = readConfigLine(80);
    s.searchWords[i] = ShortString<25>(configLine);
    s.searchWords[i] = upcaseText(s.searchWords[i]);
  }
  s.skipCount = readCount();
  for (int i = 0; i < s.skipCount; ++i) {
    configLine = readConfigLine(80);
    s.skipBaseNames[i] = upcaseText(configLine);
  }
  platform::ioCheck(configFile.close());
}

}  // namespace postsift
