#include "text/normalize.h"

#include <string>

namespace postsift {

ShortString<80> upcaseText(std::string_view text) {
  // Called for every name of every header: no heap on the way.
  text = text.substr(0, 80);
  char upper[80];
  for (std::size_t i = 0; i < text.size(); ++i) {
    upper[i] = static_cast<char>(upcaseKey(static_cast<unsigned char>(text[i])));
  }
  return std::string_view(upper, text.size());
}

namespace {

// One left-to-right pass dropping every `mark` with the `follow` characters after it
// (fewer at the end of the text); the same as repeated search and delete.
std::string dropCodes(std::string_view text, char mark, std::size_t follow) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == mark) {
      i += 1 + follow;
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace

ShortString<255> stripColorCodes(std::string_view text) {
  // The pipe pass must be complete before the caret pass: "^|12x" gives "", not "12x".
  std::string withoutPipes = dropCodes(text.substr(0, 255), '|', 2);
  return dropCodes(withoutPipes, '^', 1);
}

}  // namespace postsift
