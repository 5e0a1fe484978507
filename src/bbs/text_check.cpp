#include "bbs/text_check.h"

#include <vector>

#include "bbs/layout.h"
#include "bbs/records.h"

namespace postsift {

using layout::text::kLongestLine;

platform::FileStatus readTextCheck(platform::GivenPath textPath, std::uint32_t textPointer,
                                   std::uint16_t textSize, std::uint64_t& check) {
  check = kFnvStart;
  if (textSize == 0) return {};
  platform::DataFile file;
  if (platform::FileStatus opened = file.open(textPath, 1, platform::FileAccess::kReadOnly);
      opened.failed())
    return opened;
  const platform::FileStatus read = readTextCheck(file, textPointer, textSize, check);
  (void)file.close();  // only read
  return read;
}

platform::FileStatus readTextCheck(platform::DataFile& file, std::uint32_t textPointer,
                                   std::uint16_t textSize, std::uint64_t& check) {
  check = kFnvStart;
  if (textSize == 0) return {};
  // Every line that the size reaches begins before it, so the text is within one longest line
  // past it. The pointer counts from 1, as the walk takes it.
  std::vector<std::uint8_t> bytes(std::size_t{textSize} + kLongestLine);
  const std::uint64_t from = static_cast<std::uint32_t>(textPointer - 1);
  std::size_t filled = 0;
  const auto have = [&](std::size_t count) -> platform::FileStatus {
    while (filled < count) {
      std::size_t got = 0;
      // Nothing left where a line needs more is the read's error 100, as in the walk.
      if (platform::FileStatus read =
              file.readUpTo(from + filled, bytes.data() + filled, bytes.size() - filled, got);
          read.failed())
        return read;
      filled += got;
    }
    return {};
  };
  std::size_t at = 0;
  platform::FileStatus status;
  while (at < textSize && status.ok()) {
    status = have(at + 1);
    if (status.ok()) status = have(at + 1 + bytes[at]);
    if (status.ok()) at += 1 + std::size_t{bytes[at]};
  }
  if (status.ok()) check = fnv1a64(Bytes(bytes.data(), at));
  return status;
}

}  // namespace postsift
