// The lines of DELETED.LOG: one per deletion, written before the deleted bit is set, so that
// a person can read what went and a later run can set it back. Pure functions of text and
// bytes; the files are elsewhere.
//
// A line is thirteen fields separated by a TAB, ended by CR LF, in UTF-8: the run (its start
// time and process id), the time of the deletion, base number, base name, message number,
// From, To, Subject, why it matched, the header file as the board gave it and as it was opened
// on this host, the record index (from 0), and the check of the record's bytes other than the
// status byte.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace postsift {

inline constexpr const char* kDeletionLogName = "DELETED.LOG";
// What follows the run's id in the first field of a line of a dry run's list of hits, so that
// such a line is never taken for one of DELETED.LOG: nothing was deleted by it.
inline constexpr std::string_view kDryRunMark = " dry run";
// What follows the run's id in the first field of a line an undelete writes for each bit it
// cleared: a record of what was set back, never a deletion to set back.
inline constexpr std::string_view kUndeleteMark = " undelete";
// How an undelete's line names, in its field 9, the run whose deletion it set back.
inline constexpr std::string_view kSetBackFrom = "deleted by run ";

struct DeletionEntry {
  std::string run;        // "2026-12-25 03:00:12.345 pid 4242"
  std::string deletedAt;  // "2026-12-25 03:00:15"
  std::uint32_t baseNumber = 0;
  std::string baseName;  // each text field in the board's code page 437
  std::uint32_t messageNumber = 0;
  std::string from;
  std::string to;
  std::string subject;
  std::string why;        // "\"CASINO\" in Subject Field"
  std::string boardPath;  // the header file as the board gave it
  std::string hostPath;   // the header file as it was opened on this host
  std::uint64_t recordIndex = 0;
  std::uint64_t check = 0;  // recordCheck of the record when it was deleted

  bool operator==(const DeletionEntry&) const = default;
  // A line of a dry run's list of hits, not of DELETED.LOG.
  bool isHit() const { return run.ends_with(kDryRunMark); }
  // A line of an undelete: what it names was set back.
  bool isUndelete() const { return run.ends_with(kUndeleteMark); }
};

// The one escape of every field: TAB, CR, LF and backslash as \t \r \n \\, every other
// control byte (0-31, 127) as \xNN, the bytes from 128 as the UTF-8 of their code page 437
// glyph. So a field never holds a separator, and no byte of it acts on a terminal.
std::string escapeField(std::string_view cp437);
// The bytes an escaped field stands for; nothing when it is not one escapeField writes.
std::optional<std::string> unescapeField(std::string_view text);
// The same into `bytes`, whose room is used again: a file of many lines is read without a
// new string for each field. False, and `bytes` unspecified, when it is no such field.
bool unescapeFieldInto(std::string_view text, std::string& bytes);

// A line's fields as they stand between its TABs (one, when it has none): the first
// fields.size() of them into `fields`, and how many the line has.
std::size_t splitFields(std::string_view line, std::span<std::string_view> fields);

// The line for `entry`, CR LF included.
std::string formatDeletionLine(const DeletionEntry& entry);
// The entry of `line` (its line end already taken off); nothing, with `problem` telling why,
// when it is not a line formatDeletionLine writes.
std::optional<DeletionEntry> parseDeletionLine(std::string_view line, std::string* problem);
// The same into `entry`, whose strings' room is used again; false when it is no such line.
bool parseDeletionLineInto(std::string_view line, DeletionEntry& entry, std::string* problem);

// A check as a field writes it ("fnv1a64:" and 16 hex digits), and back.
std::string checkField(std::uint64_t check);
bool parseCheckField(std::string_view text, std::uint64_t& check);

// "2026-12-25 03:00:12".
std::string timestampText(int year, int month, int day, int hour, int minute, int second);

}  // namespace postsift
