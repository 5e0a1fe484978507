// The line of the current message, as DELETED.LOG and a dry run's list of hits write it: where
// it is, what it is and why it matched, from the walk's and the matcher's records.
#pragma once

#include "journal/deletion_log.h"

namespace postsift {

// The line of the current message (`boardState.header` as judged, `matchState`'s hits), at the
// time of day now; its run is left for the log it goes to.
DeletionEntry currentMessageEntry();

// Writes the line of the current message to DELETED.LOG, its record on disk just found to be
// the one judged and shown (`boardState.header`, its status byte as checkShownRecord read it),
// before the message is deleted; a failure ends the run with that write's error. False, and no
// line, when the board has set the deleted bit on disk already.
bool journalCurrentMessage();

}  // namespace postsift
