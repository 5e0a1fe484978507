// DELETED.LOG in a run that may delete: opened before the walk, and one line written and
// forced to disk for each deletion before its deleted bit is set.
#pragma once

namespace postsift {

// Opens DELETED.LOG in the current directory for appending (created when missing) and takes
// the run's id; a failure ends the run with the open's error.
void openDeletionJournal();
// Writes the line of the current message, whose record on disk has just been found to be the
// one judged and shown (`boardState.header`, its status byte as checkShownRecord read it),
// before the message is deleted; a failure ends the run with that write's error. False, and no
// line, when the board has set the deleted bit on disk already.
bool journalDeletion();
// Closes DELETED.LOG, ignoring the outcome: every line is on the disk already.
void closeDeletionJournal();

}  // namespace postsift
