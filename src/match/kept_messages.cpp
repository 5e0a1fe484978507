#include "match/kept_messages.h"

#include <cstdint>
#include <string>

#include "bbs/board_files.h"
#include "bbs/text_check.h"
#include "journal/keep_list.h"
#include "match/matcher.h"
#include "platform/core/break_flag.h"
#include "platform/files/file_failure.h"
#include "platform/host/run_process.h"
#include "run/run_totals.h"
#include "text/diagnostic_line.h"

namespace postsift {

bool heldByKeepList() {
  BoardScanState& b = boardState;
  const std::string_view fileName = b.baseRecord.fileName.view();
  if (!keepListInUse() || !keepListNamesBase(fileName)) return false;
  const std::uint64_t key = keptKey(fileName, b.header);
  if (!keepListMayHold(key)) return false;
  std::uint64_t check = 0;
  // The walk's text file when it is reading the text (a word's hit), read where the walk does
  // not look; else opened for this alone.
  const platform::FileStatus read =
      b.textFile.isOpen()
          ? readTextCheck(b.textFile, b.header.textPointer, b.header.textSize, check)
          : readTextCheck({baseFilePath(fileName, ".dat"), TextOrigin::kCp437},
                          b.header.textPointer, b.header.textSize, check);
  if (read.failed()) {
    platform::checkBreak();  // a read a break cut short is the break's
    platform::reportDiagnostic(
        DiagnosticLine("postsift: base #" + std::to_string(b.baseNumber) + " message #" +
                       std::to_string(std::uint64_t{b.messageIndex} + 1) +
                       " may be kept by KEEP.LOG, and its text cannot be read to tell; not "
                       "asked about, not deleted: ")
            .add(platform::describeFileFailure(read.failure)));
    countKeepUnchecked();
  } else if (!keepListHolds(key, check)) {
    return false;
  } else {
    countKeptByList();
  }
  // Settled for this run: its other hits are not looked for, as after a deletion.
  b.header.status |= layout::header::kDeletedBit;
  matchState.clearFlags();
  return true;
}

}  // namespace postsift
