/*
 * Copies text byte by byte, putting a CR before each LF that does not already follow one.
 */
#include "platform/console/line_ends.h"

namespace postsift::platform {

std::string withCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace postsift::platform
