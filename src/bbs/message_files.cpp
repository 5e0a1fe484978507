#include "bbs/message_files.h"

#include <algorithm>
#include <array>
#include <string>

#include "bbs/board_files.h"
#include "match/matcher.h"
#include "platform/console/console.h"
#include "platform/files/device_names.h"
#include "platform/files/file_failure.h"
#include "platform/files/files.h"
#include "run/command_options.h"
#include "run/configuration.h"
#include "run/run_totals.h"
#include "run/screen_layout.h"
#include "text/normalize.h"

namespace postsift {

using platform::ioCheck;

namespace {

// Reads the current record into the header; false when the file now ends before the record does.
bool readHeaderIfThere() {
  BoardScanState& b = boardState;
  bool there = false;
  ioCheck(b.headerFile.readIfThere(b.messageIndex, b.header.raw, there));
  if (there) decodeHeader(b.header);
  return there;
}

// What a line adds to the text count: the bytes it takes in the file (its length byte and its
// characters), as the board counts its text size.
std::int32_t countedLength(std::size_t length) {
  return static_cast<std::int32_t>(length) + 1;
}

using layout::text::kLongestLine;

// The current message's text, read ahead from its pointer. Lines are taken from here in
// order; only a line that needs bytes beyond it reads again, so a file that ends early fails
// at that line and no other.
struct TextWindow {
  std::uint64_t fileOffset = 0;  // of bytes[0]
  std::size_t next = 0;          // the first byte not yet taken
  std::size_t filled = 0;
  std::array<std::uint8_t, 65535 + kLongestLine> bytes{};
};
TextWindow textWindow;

// The text file of the base being walked: its name is made once a base, not once a message.
std::string textPath;

// The next `count` bytes of the text. The first read asks for what is left of the text size
// and one longest line more: with every line counting at least its own bytes, that holds every
// line the count can reach, so a whole text usually takes one read.
const std::uint8_t* takeText(std::size_t count) {
  TextWindow& w = textWindow;
  while (w.filled - w.next < count) {
    std::copy(w.bytes.begin() + static_cast<long>(w.next),
              w.bytes.begin() + static_cast<long>(w.filled), w.bytes.begin());
    w.fileOffset += w.next;
    w.filled -= w.next;
    w.next = 0;
    const std::int32_t left =
        std::max<std::int32_t>(0, boardState.header.textSize - boardState.textBytesCounted);
    const std::size_t want =
        std::min(w.bytes.size(), std::max(count, static_cast<std::size_t>(left) + kLongestLine));
    std::size_t got = 0;
    // Nothing left where the line needs more is error 100, the short read.
    ioCheck(boardState.textFile.readUpTo(w.fileOffset + w.filled, w.bytes.data() + w.filled,
                                         want - w.filled, got));
    w.filled += got;
  }
  const std::uint8_t* taken = w.bytes.data() + w.next;
  w.next += count;
  return taken;
}

}  // namespace

void scanBase() {
  BoardScanState& b = boardState;
  b.walkEnded = false;
  const std::string headerPath = baseFilePath(boardState.baseRecord.fileName.view(), ".hdr");
  textPath = baseFilePath(boardState.baseRecord.fileName.view(), ".dat");
  // Written only to mark a deletion, so a dry run reads it only.
  const platform::FileAccess headerAccess =
      commandOptions.dryRun ? platform::FileAccess::kReadOnly : platform::FileAccess::kOpenMode;
  // A message directory that names no file ends the run at its first use, as the board's
  // other directories do; the base's own name is the base's own problem.
  if (platform::holdsZeroByte(b.messageDirectory.view())) {
    ioCheck(b.headerFile.open({headerPath, TextOrigin::kCp437}, headerAccess));
  }
  // Opened on Windows, such a name would reach a port, a printer or the console; the same
  // board is passed over alike from any host.
  if (const std::string device = platform::windowsDeviceOf(headerPath); !device.empty()) {
    passOverBase(DiagnosticLine()
                     .cp437(headerPath)
                     .program(": Windows takes \"")
                     .cp437(device)
                     .program("\" for a device, not a file"));
    return;
  }
  // The one open whose failure is tolerated: the base is passed over. A base without a header
  // file yet has no messages; any other failure (a missing directory, a file the run may not
  // open, a name that names no file) would leave its messages unsearched behind a run that
  // looks complete, so it is told.
  const platform::FileStatus opened =
      b.headerFile.open({headerPath, TextOrigin::kCp437}, headerAccess);
  if (opened.failed()) {
    // Found only in other letter cases, more than one, the header file is there all the same.
    if (opened.code != platform::dosError::kFileNotFound || opened.failure.caseTwins) {
      passOverBase(platform::describeFileFailure(opened.failure));
    }
    return;
  }
  beginBaseWalk();
  b.headerCount = 0;
  ioCheck(b.headerFile.size(b.headerCount));
  for (std::uint64_t index = 0; index < b.headerCount && !b.walkEnded; ++index) {
    b.messageIndex = static_cast<std::uint32_t>(index);
    // The board may pack the base during the walk: a record no longer there ends it.
    if (!readHeaderIfThere()) {
      endBaseWalk(HeaderChange::kRecordGone);
      break;
    }
    countSearched(b.header.deleted());
    // A deleted message is judged by neither test: its names are not needed.
    if (!b.header.deleted()) prepareNameVariants();
    showProgressLine(static_cast<long long>(b.messageIndex) + 1);
    platform::waitMilliseconds(10);
    matchUsers();
    // matchUsers may just have deleted the message and reloaded the header, or found it changed.
    if (!b.header.deleted() && !b.walkEnded && scanSettings.wordCount != 0) scanMessageText();
  }
  clearWorkArea();
  ioCheck(b.headerFile.close());
}

void scanMessageText() {
  BoardScanState& b = boardState;
  b.textBytesCounted = 0;
  // Upcased once for all the lines of the message.
  const ShortString<80> subject = upcaseText(b.header.subject);
  // The count is tested before each read: a text size of 0 reads no line at all, so an empty
  // message is never judged by the text of the message stored after it (whose pointer it
  // shares). Its subject is still searched, as against an empty line.
  if (b.header.textSize == 0) {
    b.textLine.clear();
    (void)matchWordsInLine(subject);
    return;
  }
  ioCheck(b.textFile.open({textPath, TextOrigin::kCp437}, 1, platform::FileAccess::kReadOnly));
  // The pointer counts from 1; a pointer of 0 wraps to the far end of the file, and the
  // first read there comes up short.
  textWindow.fileOffset = static_cast<std::uint32_t>(b.header.textPointer - 1);
  textWindow.next = textWindow.filled = 0;
  while (b.textBytesCounted < static_cast<std::int32_t>(b.header.textSize)) {
    readTextLine();
    b.textBytesCounted += countedLength(b.textLine.size());
    if (matchWordsInLine(subject)) break;
  }
  // Discarded: the text was only read, so a failed close loses nothing.
  (void)b.textFile.close();
}

void readTextLine() {
  const std::uint8_t length = *takeText(1);
  const std::uint8_t* chars = takeText(length);
  boardState.textLine.assign(std::string_view(reinterpret_cast<const char*>(chars), length));
}

namespace {

// What a look at the current record, or a change of it, found. The header takes the record as
// it is now when it is still the one judged.
HeaderChange takenIfTheRecord(HeaderChange found, const HeaderBytes& now) {
  if (foundTheRecord(found)) {
    boardState.header.raw = now;
    decodeHeader(boardState.header);
  }
  return found;
}

}  // namespace

HeaderChange checkShownRecord() {
  BoardScanState& b = boardState;
  HeaderChange found = HeaderChange::kChangedSince;
  HeaderBytes now{};
  ioCheck(b.headerFile.checkJudged(b.messageIndex, b.header.raw, b.headerCount, found, now));
  return takenIfTheRecord(found, now);
}

HeaderChange markDeleted() {
  BoardScanState& b = boardState;
  HeaderChange made = HeaderChange::kChangedSince;
  HeaderBytes now{};
  ioCheck(b.headerFile.markDeleted(b.messageIndex, b.header.raw, b.headerCount, made, now));
  return takenIfTheRecord(made, now);
}

void endBaseWalk(HeaderChange why) {
  BoardScanState& b = boardState;
  b.walkEnded = true;
  std::string reason = "its header file ";
  switch (why) {
    case HeaderChange::kWritten:
    case HeaderChange::kWouldWrite:
    case HeaderChange::kAlreadyThat:
    case HeaderChange::kChangedSince:
      reason += "changed during the search";
      break;
    case HeaderChange::kRecordGone:
      reason += "is shorter than when its search began";
      break;
    case HeaderChange::kReplacedMeanwhile:
    case HeaderChange::kLinkedOut:
      reason += "was replaced during the search";
      break;
  }
  passOverBase(DiagnosticLine(reason + ", at message #" +
                              std::to_string(std::uint64_t{b.messageIndex} + 1) + " of " +
                              std::to_string(b.headerCount)));
}

void closeAllFiles() {
  BoardScanState& b = boardState;
  // Every close is tried and its outcome discarded: most of these are closed already (error
  // 103), and at the end nothing is left that a failed close could harm.
  (void)b.systemFile.close();
  (void)b.baseListFile.close();
  (void)b.headerFile.close();
  (void)configFile.close();
  (void)b.textFile.close();
}

}  // namespace postsift
