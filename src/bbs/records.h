// Decoding of the board's records: pure functions of their bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "bbs/layout.h"
#include "text/short_string.h"

namespace postsift {

using Bytes = std::span<const std::uint8_t>;

// The string stored at `offset` of `record`; a length byte that points past the end of the
// record is cut at the record's end.
std::string_view decodeString(Bytes record, std::size_t offset);
std::uint16_t decodeWord(Bytes record, std::size_t offset);
std::uint32_t decodeLong(Bytes record, std::size_t offset);

struct SystemRecord {
  ShortString<layout::kDirectoryCapacity> dataDirectory;
  ShortString<layout::kDirectoryCapacity> messageDirectory;
};
SystemRecord decodeSystemRecord(Bytes record, const layout::BoardLayout& board);

// The build that a 1.20-1.40 version string names, in hundredths ("1.25/DOS" is 125, and so
// is "1.25WIN32", as the Win32 builds write it); nothing for any other text.
std::optional<int> boardVersion(std::string_view text);

// The layout of a board's RENEGADE.DAT and MBASES.DAT, from the system file: its size in bytes
// and its first bytes (at most `layout::kVersionProbeSize`). The sizes the board itself writes
// decide; for any other size the version string decides where there is one, and without one
// the file is taken in the older layout.
layout::BoardLayout detectBoardLayout(std::uint64_t fileSize, Bytes head);

struct MessageBaseRecord {
  // A length byte past the name's 40-character slot is taken as the slot's end.
  ShortString<layout::kBaseNameCapacity> name;
  // A longer length byte reads on, within the record.
  ShortString<layout::kLongestString> fileName;
};
MessageBaseRecord decodeBaseRecord(Bytes record, const layout::BoardLayout& board);

struct MessageHeader {
  std::array<std::uint8_t, layout::header::kSize> raw{};  // the record as last read

  std::array<ShortString<layout::header::kNameCapacity>, layout::header::kNameCount> fromNames;
  std::array<ShortString<layout::header::kNameCapacity>, layout::header::kNameCount> toNames;
  std::uint32_t textPointer = 0;
  std::uint16_t textSize = 0;
  std::uint8_t status = 0;
  ShortString<layout::header::kSubjectCapacity> subject;

  bool deleted() const { return (status & layout::header::kDeletedBit) != 0; }
};
// Fills the decoded fields of `header` from its raw bytes.
void decodeHeader(MessageHeader& header);

// The 64-bit FNV-1a of `bytes`, going on from `hash` (the start value by default): the one hash
// of the checks a journal carries.
inline constexpr std::uint64_t kFnvStart = 14695981039346656037ull;
std::uint64_t fnv1a64(Bytes bytes, std::uint64_t hash = kFnvStart);

// A 64-bit FNV-1a over the header record's bytes but its status byte: the board may set other
// status bits, and the deleted bit is ours; every other change tells a different record.
// `record` holds a whole header. DELETED.LOG and a list of hits carry it, for a later look.
std::uint64_t recordCheck(Bytes record);

}  // namespace postsift
