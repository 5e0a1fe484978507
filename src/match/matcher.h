// The message matcher: listed users as sender or addressee, listed words in the subject or a
// text line.
#pragma once

#include <array>
#include <cstdint>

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
// a report.
bool matchWordsInLine(const ShortString<80>& subject);

}  // namespace postsift
