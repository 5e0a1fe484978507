// The board's on-disk record layouts, in one place: sizes and offsets in bytes. All numbers
// are little-endian; strings are a length byte and that many characters inside a fixed slot.
#pragma once

#include <cstddef>

namespace postsift::layout {

// RENEGADE.DAT and MBASES.DAT differ between builds of the board; the layout of a board is
// one of these.
struct BoardLayout {
  std::size_t systemRecordSize;
  std::size_t dataDirectoryOffset;
  std::size_t messageDirectoryOffset;
  std::size_t baseRecordSize;
  std::size_t baseNameOffset;
  std::size_t baseFileNameOffset;

  bool operator==(const BoardLayout&) const = default;
};

inline constexpr BoardLayout kClassicBoard = {
    .systemRecordSize = 9471,
    .dataDirectoryOffset = 0,
    .messageDirectoryOffset = 164,
    .baseRecordSize = 272,
    .baseNameOffset = 0,
    .baseFileNameOffset = 41,
};

// Builds 1.20 to 1.34: a larger system record, and base records of 413 bytes with the file
// name (a string[8]) at the same place.
inline constexpr BoardLayout kBoard120 = {
    .systemRecordSize = 11392,
    .dataDirectoryOffset = 275,
    .messageDirectoryOffset = 398,
    .baseRecordSize = 413,
    .baseNameOffset = 0,
    .baseFileNameOffset = 41,
};

// Builds 1.35 to 1.40: the same fields in a system record grown at its end.
inline constexpr BoardLayout kBoard135 = {
    .systemRecordSize = 11473,
    .dataDirectoryOffset = 275,
    .messageDirectoryOffset = 398,
    .baseRecordSize = 413,
    .baseNameOffset = 0,
    .baseFileNameOffset = 41,
};

// The 1.20-1.40 system record names its build ("1.25/DOS") in a string here; the older
// record has no such field.
inline constexpr std::size_t kVersionOffset = 880;
// Enough of the start of a system file to hold that string whatever its length byte says.
inline constexpr std::size_t kVersionProbeSize = kVersionOffset + 1 + 255;

inline constexpr std::size_t kBaseNameCapacity = 40;
inline constexpr std::size_t kDirectoryCapacity = 80;
// The most characters a length byte counts: a string that reads on past its slot.
inline constexpr std::size_t kLongestString = 255;

// The message header (.hdr record), the same in every build.
namespace header {
inline constexpr std::size_t kSize = 326;
inline constexpr std::size_t kFromNamesOffset = 3;
inline constexpr std::size_t kToNamesOffset = 125;
inline constexpr std::size_t kNameSlotSize = 37;  // a length byte and 36 characters
inline constexpr std::size_t kNameCapacity = 36;
inline constexpr std::size_t kNameCount = 3;
inline constexpr std::size_t kTextPointerOffset = 244;  // 32 bits, 1 = the .dat's first byte
inline constexpr std::size_t kTextSizeOffset = 248;     // 16 bits
inline constexpr std::size_t kStatusOffset = 257;
inline constexpr unsigned kDeletedBit = 0x01;
inline constexpr std::size_t kSubjectOffset = 260;
inline constexpr std::size_t kSubjectCapacity = 65;  // all within the record
}  // namespace header

// A line of a message's text (.dat): a length byte and that many characters.
namespace text {
inline constexpr std::size_t kLineCapacity = 255;
// A line's most bytes in the file: its length byte and kLineCapacity characters.
inline constexpr std::size_t kLongestLine = 1 + kLineCapacity;
}  // namespace text

}  // namespace postsift::layout
