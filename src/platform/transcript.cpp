#include "platform/transcript.h"

#include <algorithm>

#include "platform/cp437.h"

namespace postsift::platform {

std::string transcriptLines(const Screen& screen, int first, int last) {
  first = std::max(first, 1);
  last = std::min(last, kScreenRows);
  // A line's trailing blanks may have run onto the next row: no empty lines at the end.
  while (last > first && screen.trimmedRow(last).empty()) --last;
  std::string text;
  for (int row = first; row <= last; ++row) {
    std::string line;
    for (int column = 1; column <= kScreenColumns; ++column) {
      line += cp437Glyph(screen.cell(column, row).character);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace postsift::platform
