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
  return ShortString<80>(std::string_view(upper, text.size()));
}

namespace {

// One left-to-right pass over the characters of `text` at the positions `kept`, dropping every
// `mark` with the `follow` characters after it (fewer at the end of the text); the same as
// repeated search and delete.
void dropCodes(std::string_view text, std::vector<std::size_t>& kept, char mark,
               std::size_t follow) {
  std::vector<std::size_t> out;
  out.reserve(kept.size());
  for (std::size_t i = 0; i < kept.size();) {
    if (text[kept[i]] == mark) {
      i += 1 + follow;
    } else {
      out.push_back(kept[i++]);
    }
  }
  kept = std::move(out);
}

}  // namespace

std::vector<std::size_t> keptByStripColorCodes(std::string_view text) {
  text = text.substr(0, 255);
  std::vector<std::size_t> kept(text.size());
  for (std::size_t i = 0; i < kept.size(); ++i) kept[i] = i;
  // The pipe pass must be complete before the caret pass: "^|12x" gives "", not "12x".
  dropCodes(text, kept, '|', 2);
  dropCodes(text, kept, '^', 1);
  return kept;
}

ShortString<255> stripColorCodes(std::string_view text) {
  std::string out;
  for (std::size_t at : keptByStripColorCodes(text)) out += text[at];
  return ShortString<255>(out);
}

}  // namespace postsift
