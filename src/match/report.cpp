#include "match/report.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "bbs/board_files.h"
#include "bbs/message_files.h"
#include "exit/error_texts.h"
#include "journal/deletion_journal.h"
#include "journal/hits_list.h"
#include "match/matcher.h"
#include "match/message_entry.h"
#include "platform/console/console.h"
#include "platform/console/keys.h"
#include "platform/core/run_end.h"
#include "platform/files/files.h"
#include "platform/host/run_process.h"
#include "run/command_options.h"
#include "run/configuration.h"
#include "run/run_totals.h"
#include "run/screen_layout.h"
#include "run/way_back.h"
#include "text/normalize.h"

namespace postsift {

namespace {

// Where the scan stands: the base and the message as the status and report lines number them.
std::string placeShown() {
  return "base #" + std::to_string(boardState.baseNumber) + " message #" +
         std::to_string(static_cast<long long>(boardState.messageIndex) + 1);
}

// Where the overprint word stands in the shown form of `stored` (its colour codes removed): on
// the match, or, when the match takes in a colour code, on the next occurrence that is shown
// as such; none when there is none.
std::optional<std::size_t> shownWordOffset(std::string_view stored, std::string_view word,
                                           std::size_t matchPosition) {
  const ShortString<80> upper = upcaseText(stored);
  const std::vector<std::size_t> kept = keptByStripColorCodes(stored);
  if (word.empty() || matchPosition == 0) return std::nullopt;
  for (std::size_t at = upper.view().find(word, matchPosition - 1); at != std::string_view::npos;
       at = upper.view().find(word, at + 1)) {
    // The positions kept only grow: the word is shown as such when its first and last
    // characters are kept the word's length apart.
    const auto first = std::lower_bound(kept.begin(), kept.end(), at);
    const auto k = static_cast<std::size_t>(first - kept.begin());
    if (first != kept.end() && *first == at && k + word.size() <= kept.size() &&
        kept[k + word.size() - 1] == at + word.size() - 1) {
      return k;
    }
  }
  return std::nullopt;
}

void showReport(MatchReport::Kind kind) {
  const MatchState& m = matchState;
  const MessageHeader& header = boardState.header;
  // The shown forms, alive while the report is drawn.
  const ShortString<80> to = upcaseText(stripColorCodes(m.upperToNames[2]));
  const ShortString<80> from = upcaseText(stripColorCodes(m.upperFromNames[2]));
  const ShortString<255> subject = stripColorCodes(header.subject);
  const ShortString<255> line = stripColorCodes(boardState.textLine);
  ShortString<255> user;
  if (m.toMatched || m.fromMatched)
    user = stripColorCodes(scanSettings.userNames[m.matchedUser - 1]);
  ShortString<255> word;
  std::string_view overprintWord;
  if (m.textMatched || m.subjectMatched) {
    word = stripColorCodes(scanSettings.searchWords[m.matchedWord - 1]);
    overprintWord = scanSettings.searchWords[m.matchedWord - 1].view();
  }

  MatchReport report;
  report.kind = kind;
  report.messageNumber = static_cast<long long>(boardState.messageIndex) + 1;
  report.to = to.view();
  report.from = from.view();
  report.subject = subject.view();
  report.line = line.view();
  report.matchedUser = user.view();
  report.matchedWord = word.view();
  report.overprintWord = overprintWord;
  report.toMatched = m.toMatched != 0;
  report.fromMatched = m.fromMatched != 0;
  report.textMatched = m.textMatched != 0;
  report.subjectMatched = m.subjectMatched != 0;
  if (m.subjectMatched)
    report.subjectWordOffset =
        shownWordOffset(header.subject.view(), overprintWord, m.matchPosition);
  if (m.textMatched)
    report.lineWordOffset =
        shownWordOffset(boardState.textLine.view(), overprintWord, m.matchPosition);
  showMatchReport(report);
}

// The message is not the one shown any more: nothing is deleted, the refusal is shown as long as
// a deletion report is, and the rest of the base is given up.
void refuseDeletion(HeaderChange why) {
  showChangedMessage(static_cast<long long>(boardState.messageIndex) + 1);
  platform::reportDiagnostic(
      DiagnosticLine("postsift: " + placeShown() + " changed while it was shown; not deleted"));
  endBaseWalk(why);
  matchState.clearFlags();
  platform::waitMilliseconds(1500);
  clearWorkArea();
}

}  // namespace

void reportMatch() {
  MatchState& m = matchState;
  clearWorkArea();
  if (scanSettings.actionMode == "ASK" && !commandOptions.dryRun) {
    showReport(MatchReport::Kind::kConfirmation);
    const int read = platform::readKey();
    const bool answersEnded = read == platform::kEndOfInput;
    const int key = answersEnded ? 27 : upcaseKey(read);
    platform::consoleNoteAnswer(answersEnded ? "(end of answers)"
                                : key == 27  ? "ESC"
                                : key == 'Y' ? "Y"
                                             : "N");
    if (key == 27) {
      // The end of the answers stops the run as ESC does, but nobody chose to leave the rest
      // unsearched; the transcript tells which it was.
      if (answersEnded) noteAnswersEnded();
      platform::consoleNoteEnd((answersEnded ? "answers ended at " : "ended by ESC at ") +
                               placeShown() + incompleteNote());
      closeAllFiles();
      closeDeletionJournal();
      platform::fileOpenMode = platform::savedOpenMode;
      platform::haltProcess(searchIncomplete() ? kExitIncomplete : 0);
    }
    if (key != 'Y') {
      countKept();
      m.clearFlags();
      clearWorkArea();
      return;
    }
  }
  clearWorkArea();
  if (commandOptions.dryRun) {
    // Its line first, as a deletion's: the list holds every message shown.
    if (listingHits()) listHit(currentMessageEntry());
    // Counted with its line, before the report that a break may cut short.
    countDeleted();
    showReport(MatchReport::Kind::kUnwanted);
    // Taken as deleted for the rest of this message, as after a deletion, but only here.
    boardState.header.status |= layout::header::kDeletedBit;
  } else {
    // The board may have packed or rewritten the base while the message was shown: first make
    // sure the record on disk is still the one judged and shown.
    if (const HeaderChange check = checkShownRecord(); !foundTheRecord(check)) {
      refuseDeletion(check);
      return;
    }
    // Then its line in DELETED.LOG, on the disk before the deletion is made: a deletion that
    // the log does not hold is never made. A message the board deleted meanwhile needs no line
    // and no deletion: the check took its header as it is now.
    if (!journalCurrentMessage()) {
      m.clearFlags();
      return;
    }
    // Then the deletion, which looks at the record once more right before its write. Only a
    // deletion made is reported: the report may wait on its reader, and the board may pack
    // meanwhile. The line stays in the log; an undelete finds the record as it is then.
    deletionUnderway();
    const HeaderChange made = markDeleted();
    deletionSettled(made == HeaderChange::kWritten);
    switch (made) {
      case HeaderChange::kWritten:
        break;
      case HeaderChange::kAlreadyThat:
        m.clearFlags();
        return;
      case HeaderChange::kWouldWrite:  // not from a write
      case HeaderChange::kChangedSince:
      case HeaderChange::kRecordGone:
      case HeaderChange::kReplacedMeanwhile:
      case HeaderChange::kLinkedOut:
        refuseDeletion(made);
        return;
    }
    // Counted once made: a break during its report leaves it in the totals all the same.
    countDeleted();
    showReport(MatchReport::Kind::kDeletion);
  }
  m.clearFlags();
  platform::waitMilliseconds(1500);
  // A run that makes a list makes no waits (the run driver stopped them): its last hit stays
  // in sight below the progress line until the next one, however briefly each was shown.
  if (listingHits()) {
    keepReportShown();
    return;
  }
  clearWorkArea();
}

}  // namespace postsift
