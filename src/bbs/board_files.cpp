#include "bbs/board_files.h"

#include <algorithm>
#include <string>
#include <vector>

#include "bbs/message_files.h"
#include "platform/console/console.h"
#include "platform/files/files.h"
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

  // Opened as bytes: the record's size is known only once the file has told its layout.
  ioCheck(b.systemFile.open({path, scanSettings.textOrigin}, 1, platform::FileAccess::kReadOnly));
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

void loadPrivateMailBase() {
  BoardScanState& b = boardState;
  const layout::BoardLayout& board = b.boardLayout;
  // One record, in the layout of MBASES.DAT's; a shorter file is a short read.
  ioCheck(b.baseListFile.open({b.dataDirectory.str() + "memail.dat", TextOrigin::kCp437},
                              board.baseRecordSize, platform::FileAccess::kReadOnly));
  std::vector<std::uint8_t> record(board.baseRecordSize);
  ioCheck(b.baseListFile.read(record.data()));
  ioCheck(b.baseListFile.close());
  b.privateMail = decodeBaseRecord(record, board);
}

void checkSkipList() {
  if (scanSettings.skipCount == 0) return;
  std::vector<std::string> names;
  for (const MessageBaseRecord& base : readBaseRecords()) names.push_back(base.fileName.str());
  if (boardState.privateMail) names.push_back(boardState.privateMail->fileName.str());
  refuseSkipEntriesNamingNoBase(names);
}

void scanMessageBases() {
  BoardScanState& b = boardState;
  const layout::BoardLayout& board = b.boardLayout;
  const std::uint64_t baseCount = openBaseList();
  beginWalkTotals();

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
