// A base's header file (.hdr) and text file (.dat): the walk over its headers, the text lines
// of one message, the check that a message about to be deleted is still the one shown, and the
// deletion mark written back in place.
#pragma once

#include "bbs/header_file.h"
#include "text/diagnostic_line.h"

namespace postsift {

// Walks every header of the base in `boardState.baseRecord`.
void scanBase();
// Reads the current message's text lines and hands each to the word test, until the text is
// counted out or a line made a report. A text size of 0 reads nothing: the subject is tested
// against an empty line.
void scanMessageText();
// Reads one line (a length byte and that many characters) into `boardState.textLine`.
void readTextLine();
// Reads the current message's record again and compares it with the header judged and shown
// (`boardState.header`), every byte but the status byte, in the same file: foundTheRecord when
// it is that record (kWouldWrite, or kAlreadyThat when the board set its deleted bit
// meanwhile), and the header then takes its status byte as it is now. Writes nothing.
HeaderChange checkShownRecord();
// Marks the current message deleted on disk through the header file's one change, which looks
// at the file and the record once more right before its write: the status byte as it is on
// disk now with the deleted bit set, and the header reloaded. Anything but kWritten: nothing
// was written.
HeaderChange markDeleted();
// Gives up the rest of the current base's walk (`why` is kChangedSince, kRecordGone or
// kReplacedMeanwhile): its remaining indices no longer name the messages they were counted
// for. The base is passed over.
void endBaseWalk(HeaderChange why);
// A base not searched to its end, or not at all, is passed over with passOverBase
// (run/run_totals.h), which names it on standard error and counts it.
// Closes every file of the run, ignoring every outcome.
void closeAllFiles();

}  // namespace postsift
