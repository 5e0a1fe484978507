// A base's header file (.hdr) and text file (.dat): the walk over its headers, the text lines
// of one message, the check that a message about to be deleted is still the one shown, and the
// deletion mark written back in place.
#pragma once

#include "text/diagnostic_line.h"

namespace postsift {

// The current message's header record as the file holds it now, against the one judged and
// shown (`boardState.header`).
enum class ShownRecord {
  kAsShown,       // the same bytes but perhaps the status byte, in the same file
  kChanged,       // another byte differs
  kFileShorter,   // the file holds fewer records than when the walk of the base began
  kFileReplaced,  // the header file's path names another file now, or none
  // The record as shown, but the board set its deleted bit before the deletion could
  kDeletedAlready,
};

// Walks every header of the base in `boardState.baseRecord`.
void scanBase();
// Reads the current message's text lines and hands each to the word test, until the text is
// counted out or a line made a report. A text size of 0 reads nothing: the subject is tested
// against an empty line.
void scanMessageText();
// Reads one line (a length byte and that many characters) into `boardState.textLine`.
void readTextLine();
// Reads the current message's record again and compares it with the header judged and shown;
// when it is that record, the header takes its status byte as it is now. Writes nothing.
ShownRecord checkShownRecord();
// Marks the current message deleted on disk through the header file's one change, which looks
// at the file and the record once more right before its write: the status byte as it is on
// disk now with the deleted bit set, and the header reloaded. Anything but kAsShown: nothing
// was written.
ShownRecord markDeleted();
// Gives up the rest of the current base's walk (`why` is not kAsShown): its remaining indices
// no longer name the messages they were counted for. The base is passed over.
void endBaseWalk(ShownRecord why);
// A base not searched to its end, or not at all, is passed over with passOverBase
// (run/run_totals.h), which names it on standard error and counts it.
// Closes every file of the run, ignoring every outcome.
void closeAllFiles();

}  // namespace postsift
