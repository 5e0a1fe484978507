#include "match/report.h"

#include <string>

#include "bbs/board_files.h"
#include "bbs/message_files.h"
#include "match/matcher.h"
#include "platform/console.h"
#include "platform/process.h"
#include "run/command_options.h"
#include "run/configuration.h"
#include "run/run_driver.h"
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

// The overprint lands at `column` of the row the cursor stands on.
void overprint(int column, std::uint8_t color) {
  moveCursor(column, platform::consoleRow());
  writeIn(color, overprintWord());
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
  writeIn(valueColor, stripColorCodes(header.subject).view());
  if (m.subjectMatched) overprint(9 + m.matchPosition, hitColor);
  consoleNewLine();

  if (m.toMatched || m.fromMatched) {
    const ShortString<255> user = stripColorCodes(scanSettings.userNames[m.matchedUser - 1]);
    if (m.toMatched) writeHitRow(user.view(), " in To Field");
    if (m.fromMatched) writeHitRow(user.view(), " in From Field");
  }
  if (m.textMatched) {
    writeHitRow(matchedWordShown(), " in the Following Line of Message Text:");
    consoleNewLine();
    writeIn(asking ? plainColor : labelColor, stripColorCodes(boardState.textLine).view());
    overprint(m.matchPosition, asking ? textHitColor : hitColor);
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
    const int key = upcaseKey(platform::readKey());
    if (key == 27) {
      closeAllFiles();
      platform::fileOpenMode = savedOpenMode;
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
