// DELETED.LOG in a run that may delete: opened before the walk, and one line written and
// forced to disk for each deletion before its deleted bit is set.
#pragma once

#include <string>
#include <string_view>

#include "bbs/deletion_log.h"
#include "platform/files/files.h"

namespace postsift {

// The line of the current message (`boardState.header` as judged, `matchState`'s hits) for
// run `run`, at the time of day now.
DeletionEntry currentMessageEntry(std::string_view run);

// Opens DELETED.LOG in the current directory for appending (created when missing) and takes
// the run's id; a failure ends the run with the open's error.
void openDeletionJournal();
// Writes the line of the current message, whose record on disk has just been found to be the
// one judged and shown (`boardState.header`, its status byte as checkShownRecord read it),
// before the message is deleted; a failure ends the run with that write's error. False, and no
// line, when the board has set the deleted bit on disk already.
bool journalDeletion();
// Writes `lines`, whole lines that formatDeletionLine made, in one append forced to disk, as a
// deletion's line is: for a run that makes several deletions at once.
platform::FileStatus journalLines(std::string_view lines);
// Closes DELETED.LOG, ignoring the outcome: every line is on the disk already.
void closeDeletionJournal();
// The time a deletion made now is written down with ("2026-12-25 03:00:15").
std::string deletionTime();

}  // namespace postsift
