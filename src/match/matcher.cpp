#include "match/matcher.h"

#include <bitset>

#include "bbs/board_files.h"
#include "match/report.h"
#include "run/command_options.h"
#include "run/configuration.h"
#include "run/screen_layout.h"
#include "text/normalize.h"

namespace postsift {

MatchState matchState;

namespace {

// A user must equal a whole name; part of a name is no match.
bool equalsAny(const ShortString<kUserNameCapacity>& user, const MatchState::UpperNames& names) {
  bool equal = false;
  for (const auto& name : names) {
    if (user.view() == name.view()) equal = true;
  }
  return equal;
}

// The characters of `stored` that belong to a colour code: those stripColorCodes removes.
std::bitset<256> colourCodeCharacters(std::string_view stored) {
  std::bitset<256> inCode;
  inCode.set();
  for (std::size_t at : keptByStripColorCodes(stored)) inCode.reset(at);
  return inCode;
}

}  // namespace

bool isWordCharacter(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 0x80 && c <= 0x9A) || (c >= 0xA0 && c <= 0xA5) || c == 0xE1;
}

std::size_t findWholeWord(std::string_view upper, std::string_view stored, std::string_view word) {
  if (word.empty()) return std::string_view::npos;
  std::size_t at = upper.find(word);
  // The common case, and as cheap as a plain search: the word does not occur at all.
  if (at == std::string_view::npos) return at;
  const bool boundedBefore = isWordCharacter(static_cast<unsigned char>(word.front()));
  const bool boundedAfter = isWordCharacter(static_cast<unsigned char>(word.back()));
  const std::bitset<256> inCode = colourCodeCharacters(stored);
  // The character beside the word is looked at in the stored text, past the 80 searched too: a
  // reader sees the word run on there.
  const auto apart = [&](std::size_t beside) {
    return beside >= stored.size() || inCode[beside] ||
           !isWordCharacter(static_cast<unsigned char>(stored[beside]));
  };
  for (; at != std::string_view::npos; at = upper.find(word, at + 1)) {
    const std::size_t last = at + word.size() - 1;
    // A word's letters inside a colour code are none that a reader sees.
    if (boundedBefore && (inCode[at] || (at > 0 && !apart(at - 1)))) continue;
    if (boundedAfter && (inCode[last] || !apart(last + 1))) continue;
    return at;
  }
  return std::string_view::npos;
}

void prepareNameVariants() {
  const MessageHeader& header = boardState.header;
  for (std::size_t i = 0; i < layout::header::kNameCount; ++i) {
    // Names hold at most 36, so nothing is cut here.
    matchState.upperToNames[i] =
        cutTo<layout::header::kNameCapacity>(upcaseText(header.toNames[i]));
    matchState.upperFromNames[i] =
        cutTo<layout::header::kNameCapacity>(upcaseText(header.fromNames[i]));
  }
}

void matchUsers() {
  MatchState& m = matchState;
  // Cleared before the deleted check, so a message skipped there does not keep the flags of an
  // earlier one.
  m.clearFlags();
  if (boardState.header.deleted()) return;
  const ScanSettings& s = scanSettings;
  // Any other mode sets neither flag, and no user can match.
  const bool compareTo = s.fieldMode == "TO" || s.fieldMode == "BOTH";
  const bool compareFrom = s.fieldMode == "FROM" || s.fieldMode == "BOTH";
  for (int i = 0; i < s.userCount; ++i) {
    const ShortString<kUserNameCapacity>& user = s.userNames[i];
    // Both fields are tested before the report, so one report can name the same user as addressee
    // and sender.
    if (compareTo && equalsAny(user, m.upperToNames)) m.toMatched = 1;
    if (compareFrom && equalsAny(user, m.upperFromNames)) m.fromMatched = 1;
    if (m.toMatched || m.fromMatched) {
      m.matchedUser = static_cast<std::uint16_t>(i + 1);
      reportMatch();
      blankAfterUserReport();
      return;
    }
  }
}

namespace {

// The word test with `find(upper, stored, word)` as the search: the position of the word in the
// upper-cased text, or npos. One loop for both searches, chosen once a line, so that the plain
// one costs no more than it did before there was a choice.
template <typename Find>
bool matchWordsWith(const ShortString<80>& subject, Find find) {
  MatchState& m = matchState;
  const ScanSettings& s = scanSettings;
  const ShortString<80> line = upcaseText(boardState.textLine);
  for (int w = 0; w < s.wordCount; ++w) {
    const std::string_view word = s.searchWords[w].view();
    if (word.empty()) continue;  // an empty word never occurs
    const std::size_t inSubject = find(subject.view(), boardState.header.subject.view(), word);
    const std::size_t inLine = find(line.view(), boardState.textLine.view(), word);
    if (inSubject == std::string_view::npos && inLine == std::string_view::npos) continue;
    if (inSubject != std::string_view::npos) {
      m.subjectMatched = 1;
      m.matchPosition = static_cast<std::uint8_t>(inSubject + 1);
    } else {
      m.textMatched = 1;
      m.matchPosition = static_cast<std::uint8_t>(inLine + 1);
    }
    m.toMatched = 0;
    m.fromMatched = 0;
    m.matchedWord = static_cast<std::uint16_t>(w + 1);
    reportMatch();
    return true;
  }
  return false;
}

}  // namespace

bool matchWordsInLine(const ShortString<80>& subject) {
  if (commandOptions.wholeWords) return matchWordsWith(subject, findWholeWord);
  return matchWordsWith(subject, [](std::string_view upper, std::string_view,
                                    std::string_view word) { return upper.find(word); });
}

}  // namespace postsift
