#include "platform/host/shell_word.h"

namespace postsift::platform {

std::string shellWord(std::string_view text) {
  // Within single quotes nothing is special but the quote itself, which ends them.
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

}  // namespace postsift::platform
