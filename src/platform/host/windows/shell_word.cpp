#include "platform/host/shell_word.h"

namespace postsift::platform {

std::string shellWord(std::string_view text) {
  // Within double quotes blanks, & | < > ^ and ( ) are plain; a file name holds no double
  // quote, and one given all the same is left out rather than let it end the word.
  std::string word = "\"";
  for (const char c : text) {
    if (c != '"') word += c;
  }
  return word + "\"";
}

}  // namespace postsift::platform
