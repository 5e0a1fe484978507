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
};

inline constexpr BoardLayout kClassicBoard = {
    .systemRecordSize = 9471,
    .dataDirectoryOffset = 0,
    .messageDirectoryOffset = 164,
    .baseRecordSize = 272,
    .baseNameOffset = 0,
    .baseFileNameOffset = 41,
};

inline constexpr std::size_t kBaseNameCapacity = 40;
inline constexpr std::size_t kDirectoryCapacity = 80;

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
}  // namespace header

}  // namespace postsift::layout
