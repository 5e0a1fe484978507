#include "bbs/board_files.h"

#include <algorithm>
#include <string>
#include <vector>

#include "bbs/message_files.h"
#include "platform/console/console.h"
#include "platform/core/break_flag.h"
#include "platform/core/run_end.h"
#include "platform/files/file_failure.h"
#include "platform/files/files.h"
#include "run/command_options.h"
#include "run/configuration.h"
#include "run/run_totals.h"
#include "run/screen_layout.h"
#include "text/normalize.h"

namespace postsift {

BoardScanState boardState;

using platform::ioCheck;

void resetBoardState() {
  BoardScanState& b = boardState;
  b.dataDirectory.clear();
  b.messageDirectory.clear();
  b.boardLayout = layout::kClassicBoard;
  b.baseIndex = 0;
  b.baseNumber = 0;
  b.baseRecord = {};
  b.privateMail.reset();
  b.unsearchedPrivateMail.reset();
  b.baseDisplayName.clear();
  b.skipBase = false;
  b.headerCount = 0;
  b.walkEnded = false;
  b.messageIndex = 0;
  b.header = {};
  b.textLine.clear();
  b.textBytesCounted = 0;
}

void loadSystemRecord() {
  BoardScanState& b = boardState;
  const std::string path = scanSettings.bbsDirectory + "renegade.dat";
  // Shown as its first 80 characters, however long the path used.
  showReadingLine(upcaseText(scanSettings.bbsDirectory).str() + "RENEGADE.DAT");
  platform::waitMilliseconds(1000);

  // Opened as bytes: the record's size is known only once the file has told its layout. Not
  // there, it is most often line 1 of the configuration that is wrong: the failure is followed
  // by what to check there, on standard error and in a transcript.
  const platform::FileStatus opened =
      b.systemFile.open({path, scanSettings.textOrigin}, 1, platform::FileAccess::kReadOnly);
  if (opened.failed()) {
    platform::checkBreak();
    const DiagnosticLine hint = boardDirectoryHint();
    platform::consoleNoteLine(hint.text());
    platform::raiseFailure(
        opened.code,
        DiagnosticLine("postsift: ").add(platform::describeFileFailure(opened.failure)).text(),
        DiagnosticLine("postsift: ").add(hint).text());
  }
  std::uint64_t fileSize = 0;
  ioCheck(b.systemFile.size(fileSize));
  std::vector<std::uint8_t> head(std::min<std::uint64_t>(fileSize, layout::kVersionProbeSize));
  if (!head.empty()) ioCheck(b.systemFile.readAt(0, head.data(), head.size()));
  b.boardLayout = detectBoardLayout(fileSize, head);

  // Record 0, from the position after opening; a shorter file is a short read.
  std::vector<std::uint8_t> record(b.boardLayout.systemRecordSize);
  ioCheck(b.systemFile.read(record.data(), record.size()));
  SystemRecord system = decodeSystemRecord(record, b.boardLayout);
  b.dataDirectory = system.dataDirectory;
  b.messageDirectory = system.messageDirectory;
  ioCheck(b.systemFile.close());
}

// Only the base's name is upcased here, so the skip entries must already be in upper case. Whole
// names are compared: the entry GENERAL matches "general" but not "general2".
bool isSkippedBase(std::string_view fileName) {
  if (scanSettings.skipCount == 0) return false;
  const ShortString<80> upper = upcaseText(fileName);
  bool skipped = false;
  for (int i = 0; i < scanSettings.skipCount; ++i) {
    if (scanSettings.skipBaseNames[i] == upper.view()) skipped = true;
  }
  return skipped;
}

namespace {

std::string baseListPath() {
  return boardState.dataDirectory.str() + "mbases.dat";
}

// Opens MBASES.DAT for reading; the number of its base records.
std::uint64_t openBaseList() {
  BoardScanState& b = boardState;
  ioCheck(b.baseListFile.open({baseListPath(), TextOrigin::kCp437}, b.boardLayout.baseRecordSize,
                              platform::FileAccess::kReadOnly));
  std::uint64_t baseCount = 0;
  ioCheck(b.baseListFile.size(baseCount));
  return baseCount;
}

}  // namespace

std::vector<MessageBaseRecord> readBaseRecords() {
  BoardScanState& b = boardState;
  const layout::BoardLayout& board = b.boardLayout;
  const std::uint64_t baseCount = openBaseList();
  std::vector<std::uint8_t> record(board.baseRecordSize);
  std::vector<MessageBaseRecord> bases;
  for (std::uint64_t index = 0; index < baseCount; ++index) {
    ioCheck(b.baseListFile.seek(static_cast<std::uint32_t>(index)));
    ioCheck(b.baseListFile.read(record.data()));
    bases.push_back(decodeBaseRecord(record, board));
  }
  ioCheck(b.baseListFile.close());
  return bases;
}

namespace {

// The base is the private mail base the run searches already.
bool isPrivateMailBase(std::string_view fileName) {
  const std::optional<MessageBaseRecord>& mail = boardState.privateMail;
  return mail && upcaseText(mail->fileName).view() == upcaseText(fileName).view();
}

// Shows base `number` and walks it, unless it is skipped.
void visitBase(long long number, std::string_view shownName, bool skipped) {
  BoardScanState& b = boardState;
  b.skipBase = skipped;
  b.baseDisplayName = cutTo<kBaseDisplayNameCapacity>(stripColorCodes(shownName));
  beginBaseTotals(number, b.baseDisplayName.view(), b.skipBase);
  showBaseLine(number, b.baseDisplayName.view(), b.skipBase);
  if (b.skipBase) {
    platform::waitMilliseconds(1000);
  } else {
    scanBase();
  }
  b.skipBase = false;
}

}  // namespace

namespace {

std::string privateMailPath() {
  return boardState.dataDirectory.str() + "memail.dat";
}

// MEMAIL.DAT's one record, in the layout of MBASES.DAT's; a shorter file is a short read.
MessageBaseRecord readPrivateMailRecord() {
  BoardScanState& b = boardState;
  const layout::BoardLayout& board = b.boardLayout;
  ioCheck(b.baseListFile.open({privateMailPath(), TextOrigin::kCp437}, board.baseRecordSize,
                              platform::FileAccess::kReadOnly));
  std::vector<std::uint8_t> record(board.baseRecordSize);
  ioCheck(b.baseListFile.read(record.data()));
  ioCheck(b.baseListFile.close());
  return decodeBaseRecord(record, board);
}

// Whether the board has a private mail base: MEMAIL.DAT is there. Any failure to tell but its
// absence ends the run, as a failure on any file of the board does.
bool boardHasPrivateMail() {
  platform::FileIdentity there;
  const platform::FileStatus found =
      platform::identifyPath({privateMailPath(), TextOrigin::kCp437}, there);
  if (found == platform::dosError::kFileNotFound || found == platform::dosError::kPathNotFound)
    return false;
  ioCheck(found);
  return true;
}

}  // namespace

void loadPrivateMailBase() {
  boardState.privateMail = readPrivateMailRecord();
}

void notePrivateMailUnsearched() {
  if (!boardHasPrivateMail()) return;
  platform::consoleNoteAside(
      "Private mail (MEMAIL.DAT) was not searched: --private-mail searches it too.");
}

void checkSkipList() {
  if (scanSettings.skipCount == 0) return;
  std::vector<std::string> names;
  for (const MessageBaseRecord& base : readBaseRecords()) names.push_back(base.fileName.str());
  if (boardState.privateMail) names.push_back(boardState.privateMail->fileName.str());
  // An entry MBASES.DAT does not list may name the board's private mail base, searched or not:
  // MEMAIL.DAT is read for it only then, as any file of the board.
  const bool allListed = std::all_of(scanSettings.skipBaseNames.begin(),
                                     scanSettings.skipBaseNames.begin() + scanSettings.skipCount,
                                     [&names](const ShortString<kSkipNameCapacity>& entry) {
                                       return std::any_of(names.begin(), names.end(),
                                                          [&entry](const std::string& name) {
                                                            return entry == upcaseText(name).view();
                                                          });
                                     });
  if (!allListed && !boardState.privateMail && boardHasPrivateMail()) {
    boardState.unsearchedPrivateMail = readPrivateMailRecord();
    names.push_back(boardState.unsearchedPrivateMail->fileName.str());
  }
  refuseSkipEntriesNamingNoBase(names);
}

void scanMessageBases() {
  BoardScanState& b = boardState;
  const layout::BoardLayout& board = b.boardLayout;
  const std::uint64_t baseCount = openBaseList();
  beginWalkTotals(scanSettings.actionMode == "ASK" && !commandOptions.dryRun);

  if (b.privateMail) {
    b.baseNumber = 0;
    b.baseRecord = *b.privateMail;
    visitBase(0, kPrivateMailName, isSkippedBase(b.baseRecord.fileName.view()));
  }
  std::vector<std::uint8_t> record(board.baseRecordSize);
  // Indices are wide enough for any file: every record is visited.
  for (std::uint64_t index = 0; index < baseCount; ++index) {
    b.baseIndex = static_cast<std::uint32_t>(index);
    b.baseNumber = b.baseIndex + 1;
    b.skipBase = false;
    ioCheck(b.baseListFile.seek(b.baseIndex));
    ioCheck(b.baseListFile.read(record.data()));
    b.baseRecord = decodeBaseRecord(record, board);
    // The private mail base listed here too is searched once, as base #0.
    const bool skipped = isSkippedBase(b.baseRecord.fileName.view()) ||
                         isPrivateMailBase(b.baseRecord.fileName.view());
    visitBase(b.baseNumber, b.baseRecord.name.view(), skipped);
  }
  ioCheck(b.baseListFile.close());
}

std::string baseFilePath(std::string_view fileName, std::string_view extension) {
  return boardState.messageDirectory.str() + std::string(fileName) + std::string(extension);
}

}  // namespace postsift
