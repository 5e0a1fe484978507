#include "bbs/message_files.h"

#include <string>

#include "bbs/board_files.h"
#include "match/matcher.h"
#include "platform/console.h"
#include "platform/process.h"
#include "run/command_options.h"
#include "run/configuration.h"
#include "run/screen_layout.h"

namespace postsift {

using platform::ioCheck;

namespace {

std::string basePath(std::string_view extension) {
  return boardState.messageDirectory.str() + boardState.baseRecord.fileName.str() +
         std::string(extension);
}

void readHeader() {
  BoardScanState& b = boardState;
  ioCheck(b.headerFile.seek(b.messageIndex));
  ioCheck(b.headerFile.read(b.header.raw.data()));
  decodeHeader(b.header);
}

void showProgressLine() {
  moveCursor(1, kWorkAreaFirstRow);
  selectColor(labelColor);
  platform::consoleWrite("Searching ");
  platform::consoleWrite("Message #");
  selectColor(numberColor);
  platform::consoleWriteNumber(static_cast<long long>(boardState.messageIndex) + 1);
  platform::consoleWrite("   ");
  moveCursor(1, kWorkAreaFirstRow);
  platform::waitMilliseconds(10);
}

}  // namespace

void scanBase() {
  BoardScanState& b = boardState;
  // The one open whose failure is tolerated: the base is passed over without a word.
  // Written only to mark a deletion, so a dry run reads it only.
  const platform::FileAccess headerAccess =
      commandOptions.dryRun ? platform::FileAccess::kReadOnly : platform::FileAccess::kOpenMode;
  if (b.headerFile.open(basePath(".hdr"), layout::header::kSize, headerAccess) !=
      platform::dosError::kNone) {
    return;
  }
  std::uint64_t headerCount = 0;
  ioCheck(b.headerFile.size(headerCount));
  for (std::uint64_t index = 0; index < headerCount; ++index) {
    b.messageIndex = static_cast<std::uint32_t>(index);
    readHeader();
    prepareNameVariants();
    showProgressLine();
    matchUsers();
    // matchUsers may just have deleted the message and reloaded the header.
    if (!b.header.deleted() && scanSettings.wordCount != 0) scanMessageText();
  }
  clearWorkArea();
  ioCheck(b.headerFile.close());
}

void scanMessageText() {
  BoardScanState& b = boardState;
  ioCheck(b.textFile.open(basePath(".dat"), 1, platform::FileAccess::kReadOnly));
  // The pointer counts from 1; a pointer of 0 wraps to the far end of the file, and the
  // first read then comes up short.
  ioCheck(b.textFile.seek(b.header.textPointer - 1));
  b.textBytesCounted = 0;
  for (;;) {
    readTextLine();
    // Length + 2 per line, while a line takes length + 1 bytes of the file.
    b.textBytesCounted += static_cast<std::int32_t>(b.textLine.size()) + 2;
    if (matchWordsInLine()) break;
    if (b.textBytesCounted >= static_cast<std::int32_t>(b.header.textSize)) break;
  }
  (void)b.textFile.close();  // its outcome is read and discarded
}

void readTextLine() {
  BoardScanState& b = boardState;
  std::uint8_t length = 0;
  ioCheck(b.textFile.read(&length, 1));
  char chars[255];
  if (length != 0) ioCheck(b.textFile.read(chars, length));
  b.textLine.assign(std::string_view(chars, length));
}

void markDeleted() {
  // The board may have written this header while we waited for an answer: change only the
  // deleted bit of the status byte as it is on disk now, then reload the whole record.
  BoardScanState& b = boardState;
  const std::uint64_t statusAt =
      std::uint64_t{b.messageIndex} * layout::header::kSize + layout::header::kStatusOffset;
  std::uint8_t status = 0;
  ioCheck(b.headerFile.readAt(statusAt, &status, 1));
  status = static_cast<std::uint8_t>(status | layout::header::kDeletedBit);
  ioCheck(b.headerFile.writeAt(statusAt, &status, 1));
  readHeader();
}

void closeAllFiles() {
  BoardScanState& b = boardState;
  (void)b.systemFile.close();
  (void)b.baseListFile.close();
  (void)b.headerFile.close();
  (void)configFile.close();
  (void)b.textFile.close();
}

}  // namespace postsift
