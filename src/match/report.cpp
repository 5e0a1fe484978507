#include "match/report.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "bbs/board_files.h"
#include "bbs/message_files.h"
#include "match/matcher.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/process.h"
#include "run/command_options.h"
#include "run/configuration.h"
#include "run/screen_layout.h"
#include "text/normalize.h"

namespace postsift {

std::uint32_t unwantedMessageCount = 0;

namespace {

using platform::consoleNewLine;
using platform::consoleWrite;

enum class Layout { kConfirmation, kDeletion };

void writeIn(std::uint8_t color, std::string_view text) {
  selectColor(color);
  consoleWrite(text);
}

void writeMessageNumber() {
  platform::consoleWriteNumber(static_cast<long long>(boardState.messageIndex) + 1);
}

// Where the scan stands: the base and the message as the status and report lines number them.
std::string placeShown() {
  return "base #" + std::to_string(static_cast<long long>(boardState.baseIndex) + 1) +
         " message #" + std::to_string(static_cast<long long>(boardState.messageIndex) + 1);
}

void writeHitRow(std::string_view value, std::string_view closing) {
  writeIn(labelColor, "Matched: \"");
  writeIn(valueColor, value);
  writeIn(labelColor, "\"");
  consoleWrite(closing);
  consoleNewLine();
}

std::string_view matchedWordShown() {
  static ShortString<255> shown;
  shown = stripColorCodes(scanSettings.searchWords[matchState.matchedWord - 1]);
  return shown.view();
}

std::string_view overprintWord() {
  return scanSettings.searchWords[matchState.matchedWord - 1].view();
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

// Writes the overprint word over the shown form of `stored`, written from (`column`, `row`),
// on the word; the cursor then stands where the shown text left it.
void overprint(std::string_view stored, int column, int row, std::uint8_t color) {
  const int endColumn = platform::consoleColumn();
  const int endRow = platform::consoleRow();
  if (const auto offset = shownWordOffset(stored, overprintWord(), matchState.matchPosition)) {
    // A shown line of 80 characters or more runs on over the rows below.
    const int cell = column - 1 + static_cast<int>(*offset);
    moveCursor(cell % platform::kScreenColumns + 1, row + cell / platform::kScreenColumns);
    writeIn(color, overprintWord());
  }
  moveCursor(endColumn, endRow);
}

void showReport(Layout layout) {
  const MatchState& m = matchState;
  const MessageHeader& header = boardState.header;
  const bool asking = layout == Layout::kConfirmation;

  const char* title = asking                  ? "Found Message #"
                      : commandOptions.dryRun ? "Unwanted Message #"
                                              : "Deleting Message #";
  writeIn(labelColor, title);
  selectColor(numberColor);
  writeMessageNumber();
  consoleNewLine();

  writeIn(labelColor, "To     : ");
  const std::uint8_t toHit = asking ? blinkHitColor : hitColor;
  writeIn(m.toMatched ? toHit : valueColor, upcaseText(stripColorCodes(m.upperToNames[2])).view());
  consoleNewLine();

  writeIn(labelColor, "From   : ");
  writeIn(m.fromMatched ? hitColor : valueColor,
          upcaseText(stripColorCodes(m.upperFromNames[2])).view());
  consoleNewLine();

  writeIn(labelColor, "Subject: ");
  const int subjectRow = platform::consoleRow();
  writeIn(valueColor, stripColorCodes(header.subject).view());
  if (m.subjectMatched) overprint(header.subject.view(), 10, subjectRow, hitColor);
  consoleNewLine();

  if (m.toMatched || m.fromMatched) {
    const ShortString<255> user = stripColorCodes(scanSettings.userNames[m.matchedUser - 1]);
    if (m.toMatched) writeHitRow(user.view(), " in To Field");
    if (m.fromMatched) writeHitRow(user.view(), " in From Field");
  }
  if (m.textMatched) {
    writeHitRow(matchedWordShown(), " in the Following Line of Message Text:");
    consoleNewLine();
    const int lineRow = platform::consoleRow();
    writeIn(asking ? plainColor : labelColor, stripColorCodes(boardState.textLine).view());
    overprint(boardState.textLine.view(), 1, lineRow, asking ? textHitColor : hitColor);
    consoleNewLine();
  }
  if (m.subjectMatched) writeHitRow(matchedWordShown(), " in Subject Field");

  if (asking) {
    consoleNewLine();
    writeIn(labelColor, "Delete Message #");
    writeMessageNumber();
    consoleWrite(" (");
    writeIn(numberColor, "Y/N");
    writeIn(labelColor, ") ?");
  }
  // The report's last row: the prompt's, or the one above the cursor after a line end.
  const int last =
      platform::consoleColumn() == 1 ? platform::consoleRow() - 1 : platform::consoleRow();
  platform::consoleNoteShown(kWorkAreaFirstRow, last);
}

}  // namespace

void reportMatch() {
  MatchState& m = matchState;
  clearWorkArea();
  moveCursor(1, kWorkAreaFirstRow);
  if (scanSettings.actionMode == "ASK" && !commandOptions.dryRun) {
    showReport(Layout::kConfirmation);
    const int read = platform::readKey();
    const int key = read == platform::kEndOfInput ? 27 : upcaseKey(read);
    if (key == 27) {
      // The end of the answers stops the run as ESC does; the transcript tells which it was.
      platform::consoleNoteEnd(
          (read == platform::kEndOfInput ? "answers ended at " : "ended by ESC at ") +
          placeShown());
      closeAllFiles();
      platform::fileOpenMode = platform::savedOpenMode;
      platform::haltProcess(0);
    }
    if (key != 'Y') {
      m.clearFlags();
      clearWorkArea();
      return;
    }
  }
  clearWorkArea();
  moveCursor(1, kWorkAreaFirstRow);
  showReport(Layout::kDeletion);
  if (commandOptions.dryRun) {
    // Taken as deleted for the rest of this message, as after a deletion, but only here.
    boardState.header.status |= layout::header::kDeletedBit;
  } else {
    markDeleted();
  }
  ++unwantedMessageCount;
  m.clearFlags();
  platform::waitMilliseconds(1500);
  clearWorkArea();
}

}  // namespace postsift
