#include "run/configuration.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bbs/layout.h"
#include "platform/console/console.h"
#include "platform/core/run_end.h"
#include "platform/files/files.h"
#include "platform/host/run_process.h"
#include "run/command_options.h"
#include "run/screen_layout.h"
#include "text/encoding.h"
#include "text/normalize.h"

namespace postsift {

ScanSettings scanSettings;
platform::TextFile configFile;

namespace {

ShortString<80> configLine;

// Lines are taken whole (far longer than any value needs, even in UTF-8), so that blanks are
// trimmed, modes judged and UTF-8 decided before anything is cut to its capacity.
constexpr std::size_t kWholeLine = 64 * 1024;
// No list reaches past this line; later lines are only looked at for their encoding.
constexpr std::size_t kMostLinesUsed = 3 + 3 * (1 + kMaxListEntries);
// More text than any configuration holds, even with every list full and long lines: reading
// stops here, so that a device that never ends (/dev/zero) is refused at once.
constexpr std::uint64_t kMostConfigurationBytes = 1024 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// A value quoted in a refusal is cut to this many characters.
constexpr std::size_t kMostShownOfAValue = 40;

// A host path (UTF-8) as the console shows it: in code page 437 where it has every character,
// else as its bytes.
std::string onScreen(const std::string& hostPath) {
  return utf8ToCp437(hostPath).value_or(hostPath);
}

// The configuration file as read, before its lines are taken one by one.
struct ConfigText {
  std::string fileName;               // as the user gave it
  std::vector<std::string> lines;     // as their bytes; line 1 without a byte order mark
  bool utf8 = false;                  // written on a UTF-8 system, or in UTF-16
  std::size_t loneSurrogateLine = 0;  // of a UTF-16 file: the first line with half a character
  std::size_t next = 0;               // the index of the next line to take
};

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A UTF-16 surrogate without its pair, as the file layer writes it.
bool holdsLoneSurrogate(std::string_view line) {
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const auto lead = static_cast<unsigned char>(line[i]);
    const auto next = static_cast<unsigned char>(line[i + 1]);
    if (lead == platform::kLoneSurrogateLead && next >= 0xA0) return true;
  }
  return false;
}

// Reads the whole text. Whether it is UTF-8 is decided for the whole file: valid throughout,
// with at least one character beyond ASCII. A file saved as UTF-16 is read as UTF-8 (the file
// layer turns it into that).
void readText(ConfigText& text) {
  bool wellFormed = true;
  bool beyondAscii = false;
  for (std::size_t lineNumber = 1;; ++lineNumber) {
    std::string line;
    bool ended = false;
    platform::ioCheck(configFile.readLine(line, kWholeLine, &ended));
    if (ended) break;
    if (configFile.readAsUtf16() && text.loneSurrogateLine == 0 && holdsLoneSurrogate(line))
      text.loneSurrogateLine = lineNumber;
    if (text.lines.empty() && line.starts_with(kByteOrderMark))
      line.erase(0, kByteOrderMark.size());
    wellFormed = wellFormed && isWellFormedUtf8(line);
    beyondAscii = beyondAscii || std::any_of(line.begin(), line.end(), [](char c) {
                    return static_cast<unsigned char>(c) >= 0x80;
                  });
    if (text.lines.size() < kMostLinesUsed) text.lines.push_back(std::move(line));
  }
  text.utf8 = (wellFormed && beyondAscii) || configFile.readAsUtf16();
}

// A line in code page 437, as the board keeps names: converted from a UTF-8 file. A line with a
// character that code page 437 lacks keeps its bytes.
std::string converted(const ConfigText& text, const std::string& line) {
  if (text.utf8) {
    if (std::optional<std::string> cp437 = utf8ToCp437(line)) return std::move(*cp437);
  }
  return line;
}

bool atEnd(const ConfigText& text) {
  return text.next >= text.lines.size();
}

// The 1-based number of the line taken next.
std::size_t nextLineNumber(const ConfigText& text) {
  return text.next + 1;
}

std::string takeLine(ConfigText& text) {
  if (atEnd(text)) return {};
  return converted(text, text.lines[text.next++]);
}

// A value as the shown refusal quotes it: control bytes written out, a long value cut.
std::string quoted(std::string_view value) {
  std::string out = "\"";
  for (std::size_t i = 0; i < value.size() && i < kMostShownOfAValue; ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c < 32 || c == 127) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (value.size() > kMostShownOfAValue) out += "...";
  return out + "\"";
}

// How the file's text reads on standard error.
TextOrigin originOf(const ConfigText& text) {
  return text.utf8 ? TextOrigin::kHost : TextOrigin::kCp437;
}

// A value as standard error quotes it: its own text, cut like the shown one.
DiagnosticLine quotedForReport(const ConfigText& text, std::string_view value) {
  const TextOrigin origin = originOf(text);
  const std::size_t kept = lengthOfFirstCharacters(origin, value, kMostShownOfAValue);
  DiagnosticLine line("\"");
  line.add(origin, value.substr(0, kept));
  if (kept < value.size()) line.program("...");
  return line.program("\"");
}

// Ends the run on a file that does not say plainly what to do: the problem and its place
// (`lineNumber` 0: the whole file) shown in the work area and told on standard error, then
// run-time error 106 with its log entry. Nothing of the board has been opened yet, or (for the
// skip list, which needs the list of bases) nothing but RENEGADE.DAT and MBASES.DAT, read only.
[[noreturn]] void refuseAt(const ConfigText& text, std::size_t lineNumber,
                           std::string_view shownProblem, const DiagnosticLine& reportedProblem) {
  const std::string line = lineNumber == 0 ? "" : " line " + std::to_string(lineNumber);
  showConfigurationRefusal(onScreen(text.fileName) + line + ": ", shownProblem);
  platform::reportDiagnostic(
      DiagnosticLine("postsift: ").host(text.fileName).program(line + ": ").add(reportedProblem));
  platform::raiseRunTimeError(platform::dosError::kBadNumericFormat);
}

[[noreturn]] void refuse(const ConfigText& text, std::size_t lineNumber,
                         const std::string& problem) {
  refuseAt(text, lineNumber, problem, DiagnosticLine(problem));
}

// Refuses the value of line `lineNumber`, quoted before `problem`.
[[noreturn]] void refuseValue(const ConfigText& text, std::size_t lineNumber,
                              const std::string& problem) {
  const std::string& line = text.lines[lineNumber - 1];
  refuseAt(text, lineNumber, quoted(trimmed(converted(text, line))) + " " + problem,
           quotedForReport(text, trimmed(line)).program(" " + problem));
}

// Refuses list entry `entry`, from line `lineNumber`, quoted whole before `problem`: its
// blanks are part of it.
[[noreturn]] void refuseEntry(const ConfigText& text, std::size_t lineNumber,
                              std::string_view entry, const std::string& problem) {
  refuseAt(text, lineNumber, quoted(entry) + " " + problem,
           quotedForReport(text, text.lines[lineNumber - 1]).program(" " + problem));
}

// A list entry longer than its field is refused rather than cut: cut, a word would match more
// than was written, and a skip entry could name another base (SYSOPMAIL12 as SYSOPMAIL1).
void refuseLongerThan(const ConfigText& text, std::size_t lineNumber, std::string_view entry,
                      std::size_t capacity, const std::string& field) {
  if (entry.size() <= capacity) return;
  refuseEntry(text, lineNumber, entry,
              "is longer than " + std::to_string(capacity) + " characters, the longest " + field);
}

// A mode line: exactly one of `accepted`, blanks around it and letter case ignored.
ShortString<kModeCapacity> readMode(ConfigText& text, const std::string& article,
                                    const std::string& kind,
                                    std::initializer_list<std::string_view> accepted,
                                    const std::string& acceptedList) {
  const std::size_t lineNumber = nextLineNumber(text);
  if (atEnd(text))
    refuse(text, lineNumber, "the file ends before its " + kind + " (" + acceptedList + ")");
  const std::string line = takeLine(text);
  const std::string_view value = trimmed(line);
  const ShortString<80> upper = upcaseText(value);
  for (std::string_view mode : accepted) {
    if (value.size() == mode.size() && upper == mode) return ShortString<kModeCapacity>(mode);
  }
  refuseValue(text, lineNumber, "is not " + article + " " + kind + " (" + acceptedList + ")");
}

// A count line; one that the file does not reach is 0, as stored files rely on.
std::uint8_t readCount(ConfigText& text, const std::string& listName) {
  if (atEnd(text)) return 0;
  const std::size_t lineNumber = nextLineNumber(text);
  if (std::optional<std::uint8_t> count = parseCount(takeLine(text))) return *count;
  refuseValue(text, lineNumber,
              "is not a number of " + listName + " (0 to " + std::to_string(kMaxListEntries) + ")");
}

// Entry `index` (from 0) of a list of `count` whose count stands on `countLine`.
ShortString<80> readEntry(ConfigText& text, std::size_t countLine, int index, int count,
                          const std::string& listName) {
  if (atEnd(text)) {
    refuse(text, countLine,
           "the file ends inside the list of " + listName + ": " + std::to_string(count) +
               " promised, " + std::to_string(index) + " found");
  }
  return ShortString<80>(takeLine(text));
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Code page 437 shows these bytes as box-drawing characters, where code page 1252 (Windows'
// "ANSI") keeps its accented capitals: a name written so in Notepad reads as lines and corners.
bool holdsBoxDrawing(std::string_view line) {
  return std::any_of(line.begin(), line.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0xB0 && byte <= 0xDF;
  });
}

// Says once, naming the first such list line, that a file read as code page 437 looks saved
// in Windows' ANSI: it is read as it is, and its names may match nothing.
void noteAnsiLooks(const ConfigText& text, std::size_t lineNumber) {
  const std::string problem =
      " has box-drawing characters where letters may be meant: the file looks saved in "
      "Windows' ANSI, which is read as code page 437. Save it as UTF-8.";
  const std::string& line = text.lines[lineNumber - 1];
  platform::consoleNoteLine(DiagnosticLine()
                                .host(text.fileName)
                                .program(" line " + std::to_string(lineNumber) + ": ")
                                .add(quotedForReport(text, line))
                                .program(problem)
                                .text());
  platform::reportDiagnostic(DiagnosticLine("postsift: ")
                                 .host(text.fileName)
                                 .program(" line " + std::to_string(lineNumber) + ": ")
                                 .add(quotedForReport(text, line))
                                 .program(problem));
}

// Where each skip entry stood, for a refusal once the base list is known.
struct SkipEntrySource {
  std::size_t lineNumber = 0;
  std::string shown;        // quoted as the console shows it
  DiagnosticLine reported;  // quoted as the file has it, for standard error
};
ConfigText skipListText;  // its name and encoding only
std::vector<SkipEntrySource> skipEntrySources;
// The file's name and encoding, for the hint on line 1.
ConfigText boardLineText;

// The drive letter that `path` starts with ("C:..."), if any.
std::optional<char> driveOf(std::string_view path) {
  const bool letter =
      !path.empty() && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (!letter || path.size() < 2 || path[1] != ':') return std::nullopt;
  return static_cast<char>(path[0] & ~0x20);
}

}  // namespace

DiagnosticLine boardDirectoryHint(const platform::HostWords& host) {
  const std::string& line = scanSettings.bbsDirectory;
  DiagnosticLine hint("Line 1 of ");
  hint.host(boardLineText.fileName).program(" gives the board's folder as \"");
  hint.add(originOf(boardLineText), line).program("\": ");
  std::vector<std::string> checks;
  const std::string_view path = trimmed(line);
  const std::optional<char> drive = driveOf(path);
  // The separator the line uses already (a DOS path's with a drive), else the host's.
  const char separator = line.find('\\') != std::string::npos || drive ? '\\'
                         : line.find('/') != std::string::npos         ? '/'
                                                                       : host.separator;
  if (!path.empty() && path.back() != '\\' && path.back() != '/' && !(drive && path.size() == 2)) {
    checks.push_back("end it with its separator (" + std::string(path) + separator + ")");
  }
  if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
    checks.push_back("take away the blank at its end, which is part of the path");
  }
  if (drive && host.drivesThroughLinks && !platform::fileExists(std::string(1, *drive) + ":")) {
    const std::string link = std::string(1, *drive) + ":";
    checks.push_back("the folder postsift runs from needs a link named " + link +
                     " to the drive's folder (ln -s /srv/dos/" + static_cast<char>(*drive | 0x20) +
                     " " + link + ", as the README explains)");
  }
  if (checks.empty()) checks.push_back("check that the board's RENEGADE.DAT is in that folder");
  for (std::size_t i = 0; i < checks.size(); ++i) {
    hint.program((i == 0 ? "" : "; ") + checks[i]);
  }
  return hint.program(".");
}

void refuseSkipEntriesNamingNoBase(const std::vector<std::string>& baseFileNames) {
  for (int i = 0; i < scanSettings.skipCount; ++i) {
    const bool namesABase =
        std::any_of(baseFileNames.begin(), baseFileNames.end(), [i](const std::string& name) {
          return scanSettings.skipBaseNames[i] == upcaseText(name).view();
        });
    if (namesABase) continue;
    const SkipEntrySource& entry = skipEntrySources[static_cast<std::size_t>(i)];
    const std::string problem = " names no message base (skip list)";
    DiagnosticLine reported = entry.reported;
    refuseAt(skipListText, entry.lineNumber, entry.shown + problem, reported.program(problem));
  }
}

std::optional<std::uint8_t> parseCount(std::string_view text) {
  text = trimmed(text);
  if (text.empty()) return 0;
  std::size_t i = 0;
  if (text[i] == '+') ++i;
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  const int base = hex ? 16 : 10;
  if (i == text.size()) return std::nullopt;
  int value = 0;
  for (; i < text.size(); ++i) {
    const int digit = digitValue(text[i]);
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * base + digit;
    if (value > kMaxListEntries) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

void loadConfiguration() {
  const std::string& argument = commandOptions.configPath;
  showReadingLine(argument.empty() ? std::string_view("POSTSIFT.CFG")
                                   : upcaseText(onScreen(argument)).view());
  platform::waitMilliseconds(1000);

  ConfigText text;
  text.fileName = argument.empty() ? std::string(defaultConfigName) : argument;
  platform::ioCheck(configFile.openRead(text.fileName, kMostConfigurationBytes,
                                        platform::TextFile::Utf16::kAsUtf8));
  readText(text);
  // `postsift /dev/stdin < my.cfg` reads the file through a description of its own: its bytes
  // would otherwise come again as the answers to ASK.
  if (configFile.isStandardInput()) platform::endPipedKeys();
  platform::ioCheck(configFile.close());
  if (configFile.passedReadLimit()) {
    const std::string problem =
        "the file goes on past " + std::to_string(kMostConfigurationBytes) +
        " bytes, more than any configuration holds (3 lines, then 3 counts, each followed by up "
        "to " +
        std::to_string(kMaxListEntries) + " entries)";
    refuseAt(text, 0, problem, DiagnosticLine(problem));
  }

  if (text.loneSurrogateLine != 0)
    refuse(text, text.loneSurrogateLine,
           "half a UTF-16 character (a surrogate without its pair): the file is no UTF-16 text");

  ScanSettings& s = scanSettings;
  s.textOrigin = originOf(text);
  boardLineText = {};
  boardLineText.fileName = text.fileName;
  boardLineText.utf8 = text.utf8;
  // The board's directory is a path of this host, whose names are in its own encoding: kept
  // as its bytes. From a UTF-16 file it is UTF-8, taken as a host path (on Windows its own
  // wide path, whatever code page 437 lacks).
  if (!atEnd(text)) s.bbsDirectory = text.lines[text.next++];
  s.fieldMode = readMode(text, "a", "field mode", {"TO", "FROM", "BOTH"}, "TO, FROM or BOTH");
  s.actionMode = readMode(text, "an", "action mode", {"ASK", "AUTO"}, "ASK or AUTO");

  // The first list line that looks written in Windows' ANSI, in a file not in UTF-8.
  std::size_t ansiLine = 0;
  const auto lookForAnsi = [&text, &ansiLine](std::size_t lineNumber) {
    if (!text.utf8 && ansiLine == 0 && holdsBoxDrawing(text.lines[lineNumber - 1]))
      ansiLine = lineNumber;
  };
  s.userCount = readCount(text, "user names");
  std::size_t countLine = text.next;
  for (int i = 0; i < s.userCount; ++i) {
    const std::size_t lineNumber = nextLineNumber(text);
    configLine = readEntry(text, countLine, i, s.userCount, "user names");
    // It would match every message whose name is empty.
    if (configLine.empty())
      refuse(text, lineNumber, "the user name is empty (it would match every message without one)");
    // Nor can a name longer than any a message header holds match any message.
    refuseLongerThan(text, lineNumber, configLine.view(), layout::header::kNameCapacity,
                     "name a message header holds (it could never match)");
    s.userNames[i] = cutTo<kUserNameCapacity>(upcaseText(configLine));
    lookForAnsi(lineNumber);
  }
  s.wordCount = readCount(text, "words");
  countLine = text.next;
  for (int i = 0; i < s.wordCount; ++i) {
    const std::size_t lineNumber = nextLineNumber(text);
    configLine = readEntry(text, countLine, i, s.wordCount, "words");
    refuseLongerThan(text, lineNumber, configLine.view(), kWordCapacity,
                     "word a search holds (cut, it would find more than was written)");
    s.searchWords[i] = cutTo<kWordCapacity>(upcaseText(configLine));
    lookForAnsi(lineNumber);
  }
  s.skipCount = readCount(text, "bases to skip");
  countLine = text.next;
  skipListText = {};
  skipListText.fileName = text.fileName;
  skipListText.utf8 = text.utf8;
  skipEntrySources.clear();
  for (int i = 0; i < s.skipCount; ++i) {
    const std::size_t lineNumber = nextLineNumber(text);
    configLine = readEntry(text, countLine, i, s.skipCount, "bases to skip");
    refuseLongerThan(text, lineNumber, configLine.view(), kSkipNameCapacity,
                     "base file name a skip entry holds (cut, it could skip another base)");
    s.skipBaseNames[i] = cutTo<kSkipNameCapacity>(upcaseText(configLine));
    const std::string& line = text.lines[lineNumber - 1];
    skipEntrySources.push_back(
        {lineNumber, quoted(converted(text, line)), quotedForReport(text, line)});
    lookForAnsi(lineNumber);
  }
  if (ansiLine != 0) noteAnsiLooks(text, ansiLine);
}

}  // namespace postsift
