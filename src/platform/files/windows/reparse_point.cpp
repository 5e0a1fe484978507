#include "platform/files/windows/reparse_point.h"

#include <cstdint>
#include <string_view>

#include "text/wide_text.h"

namespace postsift::platform::windows {

namespace {

// The reparse data buffer's layout: a header of tag, length and reserved word; then, for both
// kinds, the substitute and print names' offsets and lengths in bytes from the path buffer,
// which a symbolic link's flags word comes before.
constexpr std::size_t kNamesAt = 8;
constexpr std::size_t kMountPointPathsAt = 16;
constexpr std::size_t kSymbolicLinkPathsAt = 20;

std::uint32_t wordAt(const unsigned char* bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= std::uint32_t{bytes[at + i]} << (8 * i);
  return value;
}

}  // namespace

std::optional<std::string> refusedLinkKind(DWORD attributes, DWORD reparseTag) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return std::nullopt;
  if (reparseTag == IO_REPARSE_TAG_SYMLINK) return "a symbolic link";
  if (reparseTag == IO_REPARSE_TAG_MOUNT_POINT) return "a junction";
  return std::nullopt;
}

std::string reparseTarget(const void* data, std::size_t bytes) {
  const auto* buffer = static_cast<const unsigned char*>(data);
  if (bytes < kSymbolicLinkPathsAt) return "?";
  const std::uint32_t tag = wordAt(buffer, 0, 4);
  const std::size_t paths = tag == IO_REPARSE_TAG_SYMLINK       ? kSymbolicLinkPathsAt
                            : tag == IO_REPARSE_TAG_MOUNT_POINT ? kMountPointPathsAt
                                                                : 0;
  if (paths == 0) return "?";
  const auto name = [&](std::size_t at) -> std::wstring {
    const std::size_t offset = wordAt(buffer, kNamesAt + at, 2);
    const std::size_t length = wordAt(buffer, kNamesAt + at + 2, 2);
    if (length == 0 || length % 2 != 0 || paths + offset + length > bytes) return {};
    std::wstring text(length / 2, L'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
      text[i] = static_cast<wchar_t>(wordAt(buffer, paths + offset + 2 * i, 2));
    return text;
  };
  std::wstring target = name(4);  // the print name
  if (target.empty()) target = name(0);
  return target.empty() ? "?" : utf8FromWide(target);
}

}  // namespace postsift::platform::windows
