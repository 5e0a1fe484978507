// The board's record decoders over any bytes: a system file's head and its layout, base
// records and headers of any length, strings at any offset.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "bbs/layout.h"
#include "bbs/records.h"

namespace {

using namespace postsift;

void require(bool condition) {
  if (!condition) std::abort();
}

constexpr layout::BoardLayout kLayouts[] = {layout::kClassicBoard, layout::kBoard120,
                                            layout::kBoard135};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes bytes(data, size);

  // The input as the head of a system file, at its own size and at each known size.
  const Bytes head = bytes.first(std::min(size, layout::kVersionProbeSize));
  for (std::uint64_t fileSize :
       {std::uint64_t{size}, std::uint64_t{layout::kClassicBoard.systemRecordSize},
        std::uint64_t{layout::kBoard120.systemRecordSize},
        std::uint64_t{layout::kBoard135.systemRecordSize}, std::uint64_t{1} << 40}) {
    const layout::BoardLayout found = detectBoardLayout(fileSize, head);
    require(std::find(std::begin(kLayouts), std::end(kLayouts), found) != std::end(kLayouts));
  }
  if (std::optional<int> version = boardVersion(decodeString(bytes, 0))) require(*version > 0);

  // The input as a record of every kind, whatever its length.
  for (const layout::BoardLayout& board : kLayouts) {
    const SystemRecord system = decodeSystemRecord(bytes, board);
    require(system.dataDirectory.size() <= layout::kDirectoryCapacity &&
            system.messageDirectory.size() <= layout::kDirectoryCapacity);
    const MessageBaseRecord base = decodeBaseRecord(bytes, board);
    require(base.name.size() < std::max<std::size_t>(size, 1));
    require(base.fileName.size() < std::max<std::size_t>(size, 1));
  }

  // Strings at offsets the input chooses, in and past the record.
  for (std::size_t i = 0; i + 1 < size && i < 64; i += 2) {
    const std::size_t offset = data[i] | (std::size_t{data[i + 1]} << 8);
    const std::string_view text = decodeString(bytes, offset);
    require(text.empty() ||
            (text.data() > reinterpret_cast<const char*>(data) &&
             text.data() + text.size() <= reinterpret_cast<const char*>(data) + size));
  }

  // The input as a header record: the decoded fields stay in their capacities, and the raw
  // bytes stay as they were.
  MessageHeader header;
  std::copy_n(data, std::min(size, header.raw.size()), header.raw.begin());
  const auto raw = header.raw;
  decodeHeader(header);
  require(header.raw == raw);
  for (std::size_t i = 0; i < layout::header::kNameCount; ++i)
    require(header.fromNames[i].size() <= layout::header::kNameCapacity &&
            header.toNames[i].size() <= layout::header::kNameCapacity);
  require(header.subject.size() <= layout::header::kSubjectCapacity);
  require(header.deleted() ==
          ((raw[layout::header::kStatusOffset] & layout::header::kDeletedBit) != 0));
  return 0;
}
