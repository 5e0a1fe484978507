/*
 * Turns raw bytes of the board's system, message base and header records into typed values, and
 * hashes bytes for later comparison. The record decoders build on the string, word and long
 * readers, taking offsets either from the fixed header layout or from a board layout that the
 * caller picks first with detectBoardLayout. Nothing here does I/O or keeps state between calls.
 */
#include "bbs/records.h"

#include <algorithm>

namespace postsift {

// The view points into `record`, so it is valid only as long as those bytes are. An offset at or
// past the end gives an empty view.
std::string_view decodeString(Bytes record, std::size_t offset) {
  if (offset >= record.size()) return {};
  std::size_t length = std::min<std::size_t>(record[offset], record.size() - offset - 1);
  return {reinterpret_cast<const char*>(record.data() + offset + 1), length};
}

// Low byte first, so 34 12 reads as 0x1234. Unlike decodeString this checks no bounds: both bytes
// must lie inside the record.
std::uint16_t decodeWord(Bytes record, std::size_t offset) {
  return static_cast<std::uint16_t>(record[offset] | (record[offset + 1] << 8));
}

std::uint32_t decodeLong(Bytes record, std::size_t offset) {
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
  // shifted into the sign bit.
  return static_cast<std::uint32_t>(record[offset]) |
         (static_cast<std::uint32_t>(record[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(record[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(record[offset + 3]) << 24);
}

SystemRecord decodeSystemRecord(Bytes record, const layout::BoardLayout& board) {
  return SystemRecord{
      cutTo<layout::kDirectoryCapacity>(decodeString(record, board.dataDirectoryOffset)),
      cutTo<layout::kDirectoryCapacity>(decodeString(record, board.messageDirectoryOffset))};
}

std::optional<int> boardVersion(std::string_view text) {
  auto digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  // digit() is false past the end, so "1.2" fails without an overread; a third digit, as in
  // "1.255", is refused too.
  if (!text.starts_with("1.") || !digit(2) || !digit(3) || digit(4)) return std::nullopt;
  const int version = 100 + (text[2] - '0') * 10 + (text[3] - '0');
  if (version < 120 || version > 140) return std::nullopt;
  return version;
}

layout::BoardLayout detectBoardLayout(std::uint64_t fileSize, Bytes head) {
  for (const layout::BoardLayout& known :
       {layout::kClassicBoard, layout::kBoard120, layout::kBoard135}) {
    if (fileSize == known.systemRecordSize) return known;
  }
  // A file of another size: a torn or grown copy, or not a system file at all.
  if (std::optional<int> version = boardVersion(decodeString(head, layout::kVersionOffset))) {
    // Versions between the two layouts take the earlier one: 134 gives kBoard120.
    return *version >= 135 ? layout::kBoard135 : layout::kBoard120;
  }
  return layout::kClassicBoard;
}

MessageBaseRecord decodeBaseRecord(Bytes record, const layout::BoardLayout& board) {
  return MessageBaseRecord{
      cutTo<layout::kBaseNameCapacity>(decodeString(record, board.baseNameOffset)),
      cutTo<layout::kLongestString>(decodeString(record, board.baseFileNameOffset))};
}

// Must run again whenever `raw` is replaced, since deleted() tests the decoded status, not the raw
// byte.
void decodeHeader(MessageHeader& header) {
  namespace h = layout::header;
  Bytes record(header.raw);
  for (std::size_t i = 0; i < h::kNameCount; ++i) {
    // A damaged length byte reads on past the slot; the name keeps its first 36.
    header.fromNames[i] =
        cutTo<h::kNameCapacity>(decodeString(record, h::kFromNamesOffset + i * h::kNameSlotSize));
    header.toNames[i] =
        cutTo<h::kNameCapacity>(decodeString(record, h::kToNamesOffset + i * h::kNameSlotSize));
  }
  header.textPointer = decodeLong(record, h::kTextPointerOffset);
  header.textSize = decodeWord(record, h::kTextSizeOffset);
  header.status = record[h::kStatusOffset];
  header.subject = cutTo<h::kSubjectCapacity>(decodeString(record, h::kSubjectOffset));
}

std::uint64_t fnv1a64(Bytes bytes, std::uint64_t hash) {
  for (const std::uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

std::uint64_t recordCheck(Bytes record) {
  std::uint64_t hash = kFnvStart;
  for (std::size_t i = 0; i < record.size() && i < layout::header::kSize; ++i) {
    // Skipped, not hashed as zero, so the result equals fnv1a64 over the bytes before it,
    // continued over those after.
    if (i == layout::header::kStatusOffset) continue;
    hash = (hash ^ record[i]) * 1099511628211ull;
  }
  return hash;
}

}  // namespace postsift
