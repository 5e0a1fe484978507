// The lines of KEEP.LOG: one per message the sysop keeps, in DELETED.LOG's line form (the
// thirteen fields, the same escape, CR LF), field 1 the id of the run that added it followed by
// " keep", and ten fields of its own after the thirteen: what the message is known by.
//
// A kept message is known by what it is, not where it is: its base's file name, its three
// sender and three addressee names and its subject as stored, its text size, and a check of
// its text as read. A pack of its base moves it (a new index, a new text position) and it is
// still the one kept; an edit of any of these makes it another message, judged again.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bbs/records.h"
#include "journal/deletion_log.h"

namespace postsift {

inline constexpr const char* kKeepLogName = "KEEP.LOG";
// What follows the run's id in field 1 of a line of KEEP.LOG.
inline constexpr std::string_view kKeepMark = " keep";

// What a kept message is known by; each text in the board's code page 437, as stored.
struct KeptMessage {
  std::string baseFileName;  // as MBASES.DAT (or MEMAIL.DAT) gives it
  std::array<std::string, 3> from;
  std::array<std::string, 3> to;
  std::string subject;
  std::uint16_t textSize = 0;
  std::uint64_t textCheck = 0;  // readTextCheck of its text

  bool operator==(const KeptMessage&) const = default;
};

// What the message of `header` in the base of `baseFileName` is known by, but its text check.
KeptMessage keptMessageOf(std::string_view baseFileName, const MessageHeader& header);

// The key of a message by all it is known by but its text: its base's file name in any letter
// case, its names, subject and text size. Equal for equal messages; a message whose key is not
// among those kept is not kept, and its text need not be read.
std::uint64_t keptKey(const KeptMessage& message);
std::uint64_t keptKey(std::string_view baseFileName, const MessageHeader& header);
// The key of a base's file name in any letter case: whether KEEP.LOG names the base.
std::uint64_t baseKey(std::string_view baseFileName);

// Whether `line` is one of KEEP.LOG (its field 1 ends with " keep"), understood or not.
bool isKeepLine(std::string_view line);

// The line for `entry` (its run the id of the run that keeps it, without the mark) and
// `message`, CR LF included.
std::string formatKeepLine(const DeletionEntry& entry, const KeptMessage& message);
struct KeepLine {
  DeletionEntry entry;  // its run with the mark
  KeptMessage message;
};
// The line of `line` (its line end already taken off); nothing, with `problem` telling why,
// when it is not a line formatKeepLine writes.
std::optional<KeepLine> parseKeepLine(std::string_view line, std::string* problem);
// The same into `line`, whose strings' room is used again; false when it is no such line.
bool parseKeepLineInto(std::string_view text, KeepLine& line, std::string* problem);

}  // namespace postsift
