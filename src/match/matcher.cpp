/*
 * Tests the current message against the listed users and words and leaves the outcome in
 * matchState, where the report and the deletion journal read it. prepareNameVariants must run for
 * each message before matchUsers, which compares only the upper-cased copies. Each test stops at
 * its first hit and calls reportMatch itself, after the flags and indices are set.
 */
#include "match/matcher.h"

#include "bbs/board_files.h"
#include "match/report.h"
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

}  // namespace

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

// The words are compared as stored, against upper-cased text. List order decides, not position:
// the first listed word that occurs is reported, even if a later one stands further left.
bool matchWordsInLine(const ShortString<80>& subject) {
  MatchState& m = matchState;
  const ScanSettings& s = scanSettings;
  const ShortString<80> line = upcaseText(boardState.textLine);
  for (int w = 0; w < s.wordCount; ++w) {
    const std::string_view word = s.searchWords[w].view();
    // Without this, find would return 0 for an empty word and every message would match.
    if (word.empty()) continue;  // an empty word never occurs
    const std::size_t inSubject = subject.view().find(word);
    const std::size_t inLine = line.view().find(word);
    if (inSubject == std::string_view::npos && inLine == std::string_view::npos) continue;
    // The subject wins when the word is in both. Positions are 1-based, since shownWordOffset
    // takes 0 as no match: a word at offset 4 is stored as 5. Both texts hold at most 80
    // characters, so the position fits its byte.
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

}  // namespace postsift
