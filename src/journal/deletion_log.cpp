/*
 * Turns a DeletionEntry into one line of text and back. Formatting escapes the text fields, writes
 * the numbers in decimal and joins the fields with TABs. Parsing splits at the TABs first and
 * unescapes afterwards, which works because an escaped field holds no bare TAB. Both directions
 * rely on the same field order, so a field that moves in one must move in the other, and in the
 * parser's tables of names and targets. No state is kept between calls.
 */
#include "journal/deletion_log.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <vector>

#include "text/cp437.h"
#include "text/utf8.h"

namespace postsift {

namespace {

constexpr std::size_t kFieldCount = 13;
constexpr std::string_view kCheckPrefix = "fnv1a64:";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Takes lower-case digits as well, though the writers here use only upper case; -1 stands for any
// other character.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A whole decimal field.
template <typename Number>
bool parseNumber(std::string_view text, Number& value) {
  // Twenty digits hold the largest 64-bit value, 18446744073709551615; a longer text is refused
  // even when it only has leading zeros.
  if (text.empty() || text.size() > 20) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A value too large for the type is an error, not a wrap: 4294967296 is refused for a 32-bit
  // field.
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string checkField(std::uint64_t check) {
  std::string text(kCheckPrefix);
  // Goes from the top four bits down and keeps leading zeros, so a check of 0x1F is written as
  // fourteen zeros and then 1F.
  for (int shift = 60; shift >= 0; shift -= 4) text += kHexDigits[(check >> shift) & 0xF];
  return text;
}

bool parseCheckField(std::string_view text, std::uint64_t& check) {
  // The exact length matters: sixteen digits of four bits fill the 64 bits, and one more would
  // push the first digit out at the top.
  if (!text.starts_with(kCheckPrefix) || text.size() != kCheckPrefix.size() + 16) return false;
  check = 0;
  for (char c : text.substr(kCheckPrefix.size())) {
    const int digit = hexValue(c);
    if (digit < 0) return false;
    check = (check << 4) | static_cast<std::uint64_t>(digit);
  }
  return true;
}

std::string escapeField(std::string_view cp437) {
  std::string out;
  // Only a starting size: an escape takes more bytes than the one it stands for, and the string
  // then grows.
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case '\t':
        out += "\\t";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      default:
        break;
    }
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0xF];
    } else if (byte < 0x80) {
      out += c;
    } else {
      // One byte may become several here: 0x81 is written as C3 BC.
      out += cp437Glyph(byte);
    }
  }
  return out;
}

bool unescapeFieldInto(std::string_view text, std::string& out) {
  // Most fields are plain ASCII, which stands for itself.
  if (std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7F && c != '\\';
      })) {
    out.assign(text);
    return true;
  }
  // `text` must not be a view of `out`, which is emptied before `text` is decoded.
  out.clear();
  // Each branch moves `at` past what it has read: one byte for plain ASCII, two for \t, four for
  // \x1B; for a glyph nextUtf8Character does it.
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '\\') {
      if (at + 1 >= text.size()) return false;
      const char kind = text[at + 1];
      at += 2;
      switch (kind) {
        case 't':
          out += '\t';
          continue;
        case 'r':
          out += '\r';
          continue;
        case 'n':
          out += '\n';
          continue;
        case '\\':
          out += '\\';
          continue;
        case 'x': {
          // `at` is already past the x, so both digits must lie from here on: in \x4 it is 2, and
          // 2 + 2 is more than the size of 3.
          if (at + 2 > text.size()) return false;
          const int high = hexValue(text[at]);
          const int low = hexValue(text[at + 1]);
          if (high < 0 || low < 0) return false;
          out += static_cast<char>(high * 16 + low);
          at += 2;
          continue;
        }
        default:
          return false;
      }
    }
    if (byte < 0x20 || byte == 0x7F) return false;  // never written bare
    if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++at;
      continue;
    }
    // A form that is no UTF-8, or a character that is no glyph of a byte from 128, was not
    // written here.
    const std::optional<char32_t> code = nextUtf8Character(text, at);
    if (!code) return false;
    const std::optional<std::uint8_t> stored = cp437Byte(*code);
    // A byte below 128 has its own spelling, bare or as an escape; taking it as a glyph too would
    // give it a second one.
    if (!stored || *stored < 0x80) return false;
    out += static_cast<char>(*stored);
  }
  return true;
}

std::optional<std::string> unescapeField(std::string_view text) {
  std::string bytes;
  if (!unescapeFieldInto(text, bytes)) return std::nullopt;
  return bytes;
}

std::string timestampText(int year, int month, int day, int hour, int minute, int second) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                second);
  return text;
}

std::string formatDeletionLine(const DeletionEntry& e) {
  const std::array<std::string, kFieldCount> fields = {
      escapeField(e.run),       escapeField(e.deletedAt),        std::to_string(e.baseNumber),
      escapeField(e.baseName),  std::to_string(e.messageNumber), escapeField(e.from),
      escapeField(e.to),        escapeField(e.subject),          escapeField(e.why),
      escapeField(e.boardPath), escapeField(e.hostPath),         std::to_string(e.recordIndex),
      checkField(e.check),
  };
  std::string line;
  for (const std::string& field : fields) {
    // The test looks at the line so far, not at the field's index, so the run must not be empty:
    // without it no TAB would go before the time, and the line would come out with too few fields
    // to be parsed.
    if (!line.empty()) line += '\t';
    line += field;
  }
  return line + "\r\n";
}

std::size_t splitFields(std::string_view line, std::span<std::string_view> fields) {
  std::size_t count = 0;
  // Counting goes on when `fields` is full, so that a caller can tell a line with too many fields.
  // An empty line gives one empty field.
  for (std::size_t start = 0;; ++count) {
    const std::size_t tab = line.find('\t', start);
    if (count < fields.size())
      fields[count] = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
    if (tab == std::string_view::npos) return count + 1;
    start = tab + 1;
  }
}

// The text fields go straight into `e`, so after a refusal it may hold a mixture of this line and
// what was there before.
bool parseDeletionLineInto(std::string_view line, DeletionEntry& e, std::string* problem) {
  const auto refuse = [problem](std::string why) {
    if (problem != nullptr) *problem = std::move(why);
    return false;
  };
  std::array<std::string_view, kFieldCount> fields;
  // The count is settled before any field is used: in a shorter line the last views would be
  // empty.
  if (const std::size_t count = splitFields(line, fields); count != kFieldCount)
    return refuse(std::to_string(count) + " fields, not " + std::to_string(kFieldCount));

  static constexpr const char* kNames[kFieldCount] = {
      "run",     "time",  "base number", "base name", "message number", "From", "To",
      "Subject", "match", "header file", "host file", "record index",   "check"};
  // Null marks the numbers and the check, which are parsed by their index further down.
  std::string* const texts[kFieldCount] = {
      &e.run,     &e.deletedAt, nullptr,      &e.baseName, nullptr, &e.from, &e.to,
      &e.subject, &e.why,       &e.boardPath, &e.hostPath, nullptr, nullptr};
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (texts[i] == nullptr) continue;
    if (!unescapeFieldInto(fields[i], *texts[i]))
      return refuse(std::string("the ") + kNames[i] + " field has a bad escape");
  }
  // Only these two text fields must hold something; an empty name, subject or board path is let
  // through.
  if (e.run.empty()) return refuse("no run");
  if (e.hostPath.empty()) return refuse("no host file");
  if (!parseNumber(fields[2], e.baseNumber)) return refuse("the base number is not a number");
  if (!parseNumber(fields[4], e.messageNumber)) return refuse("the message number is not a number");
  if (!parseNumber(fields[11], e.recordIndex)) return refuse("the record index is not a number");
  if (!parseCheckField(fields[12], e.check))
    return refuse("the check is not fnv1a64: and 16 digits");
  return true;
}

std::optional<DeletionEntry> parseDeletionLine(std::string_view line, std::string* problem) {
  DeletionEntry entry;
  if (!parseDeletionLineInto(line, entry, problem)) return std::nullopt;
  return entry;
}

}  // namespace postsift
