/*
 * Draws the run's console display at fixed rows: the caller picks a function for what it has to
 * show, which places the cursor, sets colours, writes the text and, for most displays, notes the
 * rows used for a transcript. Text goes over what is already there, so a match report needs
 * clearWorkArea first. The selected colour outlives a call, and the blanking functions use
 * whichever is current. One flag, reportKept, links calls: keepReportShown sets it,
 * blankAfterUserReport obeys it, and showBanner or clearWorkArea drops it.
 */
#include "run/screen_layout.h"

#include <string>

#include "platform/console/console.h"
#include "platform/console/screen.h"

namespace postsift {

using platform::consoleNewLine;
using platform::consoleWrite;

namespace {

// A report's values start after its labels ("To     : ").
constexpr int kReportValueColumn = 10;
// After a user report: 85 blanks from row 11, the last 5 on row 12.
constexpr int kUserReportTailRow = 11;
constexpr std::size_t kUserReportTailBlanks = 85;
// The work area holds a report that stays (keepReportShown).
bool reportKept = false;

// What covers the rest of a longer earlier base line.
constexpr std::size_t kSkippedBasePadding = 45;
constexpr std::size_t kSearchedBasePadding = 28;

void writeIn(std::uint8_t color, std::string_view text) {
  selectColor(color);
  consoleWrite(text);
}

// The last row written: the cursor's, or the one above it after a line end.
int lastRowWritten() {
  // A report that ends with a line end leaves the cursor in column 1 of a row it did not use; a
  // prompt leaves it mid-row.
  return platform::consoleColumn() == 1 ? platform::consoleRow() - 1 : platform::consoleRow();
}

void writeHitRow(std::string_view value, std::string_view closing) {
  writeIn(labelColor, "Matched: \"");
  writeIn(valueColor, value);
  writeIn(labelColor, "\"");
  consoleWrite(closing);
  consoleNewLine();
}

// Writes `word` over shown text written from (`column`, `row`), `offset` characters into it;
// the cursor then stands where the shown text left it.
void overprint(std::optional<std::size_t> offset, std::string_view word, int column, int row,
               std::uint8_t color) {
  // The end position is read before the cursor moves, so that later rows follow the whole text and
  // not the overprinted word.
  const int endColumn = platform::consoleColumn();
  const int endRow = platform::consoleRow();
  if (offset) {
    // A shown line of 80 characters or more runs on over the rows below.
    const int cell = column - 1 + static_cast<int>(*offset);
    // With 80 columns, column 10 and offset 75 give cell 84: column 5, one row below `row`.
    moveCursor(cell % platform::kScreenColumns + 1, row + cell / platform::kScreenColumns);
    writeIn(color, word);
  }
  moveCursor(endColumn, endRow);
}

}  // namespace

void selectColor(std::uint8_t attribute) {
  platform::consoleSetAttribute(attribute);
}

void moveCursor(int column, int row) {
  platform::consoleGotoXY(column, row);
}

void showBanner() {
  reportKept = false;
  platform::consoleClear();
  moveCursor(1, 1);
  selectColor(labelColor);
  consoleWrite("POSTSIFT, v" POSTSIFT_VERSION " ");
  selectColor(numberColor);
  consoleWrite("(04-06-96)");
  platform::consoleNoteShown(1, 1);
  selectColor(labelColor);
}

void clearWorkArea() {
  // 84 blanks, not 80: each run also blanks columns 1 to 4 of the next row, row 25 included.
  static const std::string blanks(84, ' ');
  reportKept = false;
  for (int row = kWorkAreaFirstRow; row <= kWorkAreaLastRow; ++row) {
    // Each run of 84 blanks ends in column 5 of the next row, so the cursor must be set again for
    // every row. Callers must place it afterwards too.
    moveCursor(1, row);
    consoleWrite(blanks);
  }
}

void showReadingLine(std::string_view what) {
  moveCursor(1, kStatusRow);
  selectColor(valueColor);
  consoleWrite("Reading ");
  consoleWrite(what);
  consoleWrite("...");
  // The note ends at the cursor's row, as a long `what` may run on below the status row.
  platform::consoleNoteShown(kStatusRow, platform::consoleRow());
}

void showBaseLine(long long baseNumber, std::string_view displayName, bool skipped) {
  moveCursor(1, kStatusRow);
  selectColor(labelColor);
  consoleWrite(skipped ? "Skipping " : "Searching ");
  selectColor(numberColor);
  consoleWrite("#");
  platform::consoleWriteNumber(baseNumber);
  consoleWrite(" ");
  consoleWrite(displayName);
  if (skipped) {
    // For base #1 a searched line takes 38 columns plus its name, and a skipped one 57 plus its
    // name with these blanks. An earlier name up to 19 characters longer is therefore covered.
    consoleWrite(std::string(kSkippedBasePadding, ' '));
  } else {
    selectColor(labelColor);
    consoleWrite(" for UNWANTED Messages...");
    consoleWrite(std::string(kSearchedBasePadding, ' '));
  }
  platform::consoleNoteShown(kStatusRow, platform::consoleRow());
}

// Rewritten in place and not noted for the transcript. The three blanks wipe leftover digits when
// the number gets up to three digits shorter, as from 1203 to 1.
void showProgressLine(long long messageNumber) {
  moveCursor(1, kWorkAreaFirstRow);
  selectColor(labelColor);
  consoleWrite("Searching ");
  consoleWrite("Message #");
  selectColor(numberColor);
  platform::consoleWriteNumber(messageNumber);
  consoleWrite("   ");
  moveCursor(1, kWorkAreaFirstRow);
}

// The title and the three header fields come first, then a row for each kind of match that is set;
// several may be. A confirmation returns with the cursor after its prompt, the other kinds on a
// fresh row.
void showMatchReport(const MatchReport& r) {
  const bool asking = r.kind == MatchReport::Kind::kConfirmation;
  moveCursor(1, kWorkAreaFirstRow);

  const char* title = asking                                   ? "Found Message #"
                      : r.kind == MatchReport::Kind::kUnwanted ? "Unwanted Message #"
                                                               : "Deleting Message #";
  writeIn(labelColor, title);
  selectColor(numberColor);
  platform::consoleWriteNumber(r.messageNumber);
  consoleNewLine();

  writeIn(labelColor, "To     : ");
  // Only a matched To field blinks, and only while asking; a matched From field has hitColor in
  // every kind of report.
  const std::uint8_t toHit = asking ? blinkHitColor : hitColor;
  writeIn(r.toMatched ? toHit : valueColor, r.to);
  consoleNewLine();

  writeIn(labelColor, "From   : ");
  writeIn(r.fromMatched ? hitColor : valueColor, r.from);
  consoleNewLine();

  writeIn(labelColor, "Subject: ");
  // Taken before the subject is written: a long one wraps, and the cursor's row would then no
  // longer be the row its offset counts from.
  const int subjectRow = platform::consoleRow();
  writeIn(valueColor, r.subject);
  if (r.subjectMatched)
    overprint(r.subjectWordOffset, r.overprintWord, kReportValueColumn, subjectRow, hitColor);
  consoleNewLine();

  if (r.toMatched) writeHitRow(r.matchedUser, " in To Field");
  if (r.fromMatched) writeHitRow(r.matchedUser, " in From Field");
  if (r.textMatched) {
    writeHitRow(r.matchedWord, " in the Following Line of Message Text:");
    // Leaves an empty row above the message line, which starts in column 1 without a label; hence
    // the overprint below counts from column 1.
    consoleNewLine();
    const int lineRow = platform::consoleRow();
    writeIn(asking ? plainColor : labelColor, r.line);
    overprint(r.lineWordOffset, r.overprintWord, 1, lineRow, asking ? textHitColor : hitColor);
    consoleNewLine();
  }
  if (r.subjectMatched) writeHitRow(r.matchedWord, " in Subject Field");

  if (asking) {
    consoleNewLine();
    writeIn(labelColor, "Delete Message #");
    platform::consoleWriteNumber(r.messageNumber);
    consoleWrite(" (");
    writeIn(numberColor, "Y/N");
    writeIn(labelColor, ") ?");
    platform::consoleNotePrompt(kWorkAreaFirstRow, lastRowWritten());
    return;
  }
  platform::consoleNoteShown(kWorkAreaFirstRow, lastRowWritten());
}

void showChangedMessage(long long messageNumber) {
  moveCursor(1, kWorkAreaFirstRow);
  writeIn(labelColor, "Message #");
  selectColor(numberColor);
  platform::consoleWriteNumber(messageNumber);
  writeIn(labelColor, " changed while it was shown; not deleted");
  // Noted before the line end, while the cursor is still on the message's last row.
  platform::consoleNoteShown(kWorkAreaFirstRow, platform::consoleRow());
  consoleNewLine();
}

// Call this after the work area was cleared for the report, since clearing resets the flag.
void keepReportShown() {
  reportKept = true;
}

void blankAfterUserReport() {
  if (reportKept) return;
  moveCursor(1, kUserReportTailRow);
  consoleWrite(std::string(kUserReportTailBlanks, ' '));
}

void showCompletion() {
  // Chosen before the clearing, so that the blanks take the plain colour as well.
  selectColor(plainColor);
  clearWorkArea();
  moveCursor(1, kCompletionRow);
  consoleWrite("Search for UNWANTED Messages is Complete...");
  platform::consoleNoteShown(kCompletionRow, kCompletionRow);
  consoleNewLine();
  consoleNewLine();
}

// Clears nothing itself. `where` and `problem` are written back to back, so any separator must be
// part of one of them.
void showConfigurationRefusal(std::string_view where, std::string_view problem) {
  selectColor(plainColor);
  moveCursor(1, kWorkAreaFirstRow);
  consoleWrite(where);
  consoleWrite(problem);
  platform::consoleNoteShown(kWorkAreaFirstRow, platform::consoleRow());
  consoleNewLine();
  consoleNewLine();
}

}  // namespace postsift
