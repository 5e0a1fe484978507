/*
 * Decodes a DOS open-mode byte into separate access and sharing values, and defines the saved
 * mode.
 */
#include "platform/files/file_system.h"
#include "platform/files/files.h"

namespace postsift::platform {

std::uint8_t savedOpenMode = 0;

}  // namespace postsift::platform

namespace postsift::platform::os {

std::optional<OpenMode> decodeOpenMode(std::uint8_t code) {
  const unsigned access = code & 0x07;
  const unsigned sharing = (code >> 4) & 0x07;
  // Keeps both table indexes below in range. Bit 3 must be clear, while bit 7 is ignored: 66
  // (0x42) gives access 2 and sharing 4, read and write with deny none.
  if (access > 2 || sharing > 4 || (code & 0x08) != 0) return std::nullopt;
  constexpr Access kAccesses[] = {Access::kRead, Access::kWrite, Access::kReadWrite};
  constexpr Sharing kSharings[] = {Sharing::kCompatibility, Sharing::kDenyAll, Sharing::kDenyWrite,
                                   Sharing::kDenyRead, Sharing::kDenyNone};
  return OpenMode{kAccesses[access], kSharings[sharing]};
}

}  // namespace postsift::platform::os
