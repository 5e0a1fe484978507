/*
 * Breaks UTF-8 text into lines by counting characters, not bytes. wrapAtBlanks gathers words
 * greedily into a line and cuts a word that is too long; belowTheScreen runs it over each line and
 * joins the parts with CR LF, and withLineBelow adds one last line unbroken.
 */
#include "platform/console/line_wrap.h"

#include <algorithm>

namespace postsift::platform {

namespace {

bool startsACharacter(char c) {
  // Continuation bytes have the form 10xxxxxx; any other byte begins a character.
  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

std::size_t columnsOf(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += startsACharacter(c) ? 1 : 0;
  return count;
}

// The length in bytes of the first `columns` characters of `text`.
std::size_t bytesOfFirst(std::string_view text, std::size_t columns) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size(); ++at) {
    // Stops at the first byte of the character after the last one wanted, so that one's
    // continuation bytes stay with it.
    if (startsACharacter(text[at]) && seen++ == columns) break;
  }
  return at;
}

}  // namespace

std::vector<std::string> wrapAtBlanks(std::string_view text, std::size_t columns) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t lineColumns = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    at = end;
    std::size_t wordColumns = columnsOf(word);
    // The 1 is the joining blank. With 11 columns "one too" takes 7, and "long" would make 7 + 1 +
    // 4 = 12, so it starts a new line.
    if (lineColumns != 0 && lineColumns + 1 + wordColumns <= columns) {
      line += ' ';
      line += word;
      lineColumns += 1 + wordColumns;
      continue;
    }
    if (lineColumns != 0) lines.push_back(std::move(line));
    line.clear();
    // With 0 columns each cut would be empty and the loop would never end, so the word stays
    // whole.
    while (wordColumns > columns && columns != 0) {
      const std::size_t cut = bytesOfFirst(word, columns);
      lines.emplace_back(word.substr(0, cut));
      word.remove_prefix(cut);
      wordColumns -= columns;
    }
    line = word;
    lineColumns = wordColumns;
  }
  if (lineColumns != 0) lines.push_back(std::move(line));
  return lines;
}

std::string belowTheScreen(const std::vector<std::string>& lines, int columns) {
  const auto width = static_cast<std::size_t>(std::max(columns - 1, 1));
  std::string out;
  for (const std::string& line : lines) {
    for (const std::string& part : wrapAtBlanks(line, width)) out += part + "\r\n";
  }
  return out;
}

std::string withLineBelow(std::string_view below, std::string_view line) {
  if (line.empty()) return std::string(below);
  return std::string(below) + std::string(line) + "\r\n";
}

}  // namespace postsift::platform
