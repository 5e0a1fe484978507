// The fields of a journal line that come from a message's header record, written the one way
// wherever a line is made: by a scan for the message it deletes or lists, and by --delete for
// the record it finds.
#pragma once

#include "bbs/records.h"
#include "journal/deletion_log.h"

namespace postsift {

// From, To and Subject of `entry` as `header` holds them: the names upper-cased, colour codes
// taken out of all three.
void takeRecordFields(DeletionEntry& entry, const MessageHeader& header);

}  // namespace postsift
