// The message matcher: listed users as sender or addressee, listed words in the subject or a
// text line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bbs/layout.h"
#include "text/short_string.h"

namespace postsift {

struct MatchState {
  using UpperNames =
      std::array<ShortString<layout::header::kNameCapacity>, layout::header::kNameCount>;
  UpperNames upperToNames;
  UpperNames upperFromNames;
  std::uint8_t toMatched = 0;
  std::uint8_t fromMatched = 0;
  std::uint8_t textMatched = 0;
  std::uint8_t subjectMatched = 0;
  std::uint8_t matchPosition = 0;  // 1-based, in the upper-cased subject or line
  std::uint16_t matchedUser = 0;   // 1 to the user count
  std::uint16_t matchedWord = 0;   // 1 to the word count

  void clearFlags() { toMatched = fromMatched = textMatched = subjectMatched = 0; }
};

extern MatchState matchState;

// Upper-cased copies of the current header's three addressee and three sender names.
void prepareNameVariants();
// The user test of the current message; reports at most once.
void matchUsers();
// The word test of the current text line and the subject (`subject`, upcased); true when it made
// a report. With --whole-words a word counts only where it stands as a whole word.
bool matchWordsInLine(const ShortString<80>& subject);

// A letter or digit of code page 437 as the board stores it: A-Z, a-z, 0-9, the accented
// letters 0x80-0x9A and 0xA0-0xA5, and sharp s (0xE1).
bool isWordCharacter(unsigned char c);

// The 0-based position in `upper` (the upper-cased first 80 characters of `stored`) of the first
// occurrence of `word` that stands as a whole word in `stored`: where an end of the word is a
// letter or digit, that character is no part of a colour code and the one beside it, if any, is
// neither a letter nor a digit, or is part of a colour code. npos when there is none.
std::size_t findWholeWord(std::string_view upper, std::string_view stored, std::string_view word);

}  // namespace postsift
