/*
 * Turns a kept message into a line of KEEP.LOG and back, and hashes what identifies a message into
 * a 64-bit key. A line is a deletion line with a mark on its run and ten more tab-separated
 * fields; writing and parsing both leave the first thirteen fields to the deletion log's functions
 * and handle the rest here. Both forms of the key go through one template that folds the parts in
 * a fixed order, so a header and a parsed line of the same message give the same key. The text
 * check is not in the key and has to be compared separately.
 */
#include "journal/keep_log.h"

#include <array>
#include <charconv>

namespace postsift {

namespace {

constexpr std::size_t kJournalFields = 13;
// Base file, three From, three To, subject, text size and text check: 1 + 3 + 3 + 1 + 1 + 1.
constexpr std::size_t kOwnFields = 10;

// Each part with its length first, so that no two messages give the same bytes.
std::uint64_t withPart(std::uint64_t hash, std::string_view part) {
  // The names "AB", "C" are hashed as 2 A B 1 C, and "A", "BC" as 1 A 2 B C; without the lengths
  // both would be A B C.
  const auto length = static_cast<std::uint8_t>(part.size() > 255 ? 255 : part.size());
  hash = fnv1a64(Bytes(&length, 1), hash);
  return fnv1a64(Bytes(reinterpret_cast<const std::uint8_t*>(part.data()), part.size()), hash);
}

// A base's file name as DOS and Windows take it, in any letter case.
std::string upperAscii(std::string_view text) {
  std::string upper(text);
  // Only a to z change; bytes above 0x7F stay as they are, whatever the locale.
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

template <typename Names>
std::uint64_t keyOf(std::string_view baseFileName, const Names& from, const Names& to,
                    std::string_view subject, std::uint16_t textSize) {
  std::uint64_t hash = withPart(kFnvStart, upperAscii(baseFileName));
  for (const auto& name : from) hash = withPart(hash, std::string_view(name));
  for (const auto& name : to) hash = withPart(hash, std::string_view(name));
  hash = withPart(hash, subject);
  // Low byte first on every machine: 300 is hashed as 2C 01.
  const std::uint8_t size[2] = {static_cast<std::uint8_t>(textSize & 0xFF),
                                static_cast<std::uint8_t>(textSize >> 8)};
  return fnv1a64(Bytes(size, 2), hash);
}

}  // namespace

// textCheck stays 0 for the caller to fill in once the text is read; keptKey gives the same value
// before and after.
KeptMessage keptMessageOf(std::string_view baseFileName, const MessageHeader& header) {
  KeptMessage m;
  m.baseFileName = baseFileName;
  for (std::size_t i = 0; i < 3; ++i) {
    m.from[i] = header.fromNames[i].str();
    m.to[i] = header.toNames[i].str();
  }
  m.subject = header.subject.str();
  m.textSize = header.textSize;
  return m;
}

std::uint64_t keptKey(const KeptMessage& m) {
  return keyOf(m.baseFileName, m.from, m.to, m.subject, m.textSize);
}

// Builds no KeptMessage. The result equals the other overload's only while view() and str() give
// the same bytes.
std::uint64_t keptKey(std::string_view baseFileName, const MessageHeader& header) {
  std::array<std::string_view, 3> from, to;
  for (std::size_t i = 0; i < 3; ++i) {
    from[i] = header.fromNames[i].view();
    to[i] = header.toNames[i].view();
  }
  return keyOf(baseFileName, from, to, header.subject.view(), header.textSize);
}

std::uint64_t baseKey(std::string_view baseFileName) {
  return withPart(kFnvStart, upperAscii(baseFileName));
}

bool isKeepLine(std::string_view line) {
  // Without a tab, find gives npos and the whole line is taken as field 1.
  return line.substr(0, line.find('\t')).ends_with(kKeepMark);
}

std::string formatKeepLine(const DeletionEntry& entry, const KeptMessage& m) {
  DeletionEntry e = entry;
  // The mark goes on the copy, so the caller's entry keeps its plain run id.
  e.run += kKeepMark;
  std::string line = formatDeletionLine(e);
  line.resize(line.size() - 2);  // its CR LF, which ends the fields below instead
  for (const std::string* text :
       {&m.baseFileName, &m.from[0], &m.from[1], &m.from[2], &m.to[0], &m.to[1], &m.to[2]})
    line += "\t" + escapeField(*text);
  line += "\t" + escapeField(m.subject) + "\t" + std::to_string(m.textSize) + "\t" +
          checkField(m.textCheck) + "\r\n";
  return line;
}

// On false, `k` may hold parts of this line and of an earlier one, so it is of use only after
// true. `problem` may be null.
bool parseKeepLineInto(std::string_view line, KeepLine& k, std::string* problem) {
  const auto refuse = [problem](std::string why) {
    if (problem != nullptr) *problem = std::move(why);
    return false;
  };
  std::array<std::string_view, kJournalFields + kOwnFields> fields;
  if (const std::size_t count = splitFields(line, fields); count != fields.size())
    return refuse(std::to_string(count) + " fields, not " + std::to_string(fields.size()));
  // The thirteen as DELETED.LOG's line takes them.
  const std::size_t ownStart =
      static_cast<std::size_t>(fields[kJournalFields].data() - line.data());
  // The own fields start one byte past a tab; ending at ownStart - 1 leaves that tab out, which
  // would otherwise add an empty fourteenth field.
  if (!parseDeletionLineInto(line.substr(0, ownStart - 1), k.entry, problem)) return false;
  if (!k.entry.run.ends_with(kKeepMark)) return refuse("the run is not marked \" keep\"");
  KeptMessage& m = k.message;
  static constexpr const char* kNames[] = {"base file", "From 1", "From 2", "From 3",
                                           "To 1",      "To 2",   "To 3",   "stored Subject"};
  // Same order as kNames and as the fields formatKeepLine writes; a change to one needs the other
  // two changed with it.
  std::string* const texts[] = {&m.baseFileName, &m.from[0], &m.from[1], &m.from[2],
                                &m.to[0],        &m.to[1],   &m.to[2],   &m.subject};
  for (std::size_t i = 0; i < 8; ++i) {
    if (!unescapeFieldInto(fields[kJournalFields + i], *texts[i]))
      return refuse(std::string("the ") + kNames[i] + " field has a bad escape");
  }
  if (m.baseFileName.empty()) return refuse("no base file");
  const std::string_view size = fields[kJournalFields + 8];
  // At most five characters, each a digit, so "000017" is refused though its value fits. "65536"
  // gets past this and is refused by from_chars, being out of range for sixteen bits.
  bool digits = !size.empty() && size.size() <= 5;
  for (char c : size) digits = digits && c >= '0' && c <= '9';
  const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), m.textSize);
  if (!digits || error != std::errc() || end != size.data() + size.size())
    return refuse("the text size is not a number from 0 to 65535");
  if (!parseCheckField(fields[kJournalFields + 9], m.textCheck))
    return refuse("the text check is not fnv1a64: and 16 digits");
  return true;
}

std::optional<KeepLine> parseKeepLine(std::string_view line, std::string* problem) {
  // Begins empty for each line, so nothing of an earlier line can remain in it.
  KeepLine k;
  if (!parseKeepLineInto(line, k, problem)) return std::nullopt;
  return k;
}

}  // namespace postsift
