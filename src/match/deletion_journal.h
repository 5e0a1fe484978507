// DELETED.LOG in a run that may delete: opened before the walk, and one line written and
// forced to disk for each deletion before its deleted bit is set.
#pragma once

#include <cstdint>
#include <span>

namespace postsift {

// Opens DELETED.LOG in the current directory for appending (created when missing) and takes
// the run's id; a failure ends the run with the open's error.
void openDeletionJournal();
// Writes the line of the current message, from `record`, the header as it is on disk now,
// before the message is deleted; a failure ends the run with that write's error. False, and no
// line, when the board has set the deleted bit already.
bool journalDeletion(std::span<const std::uint8_t> record);
// Closes DELETED.LOG, ignoring the outcome: every line is on the disk already.
void closeDeletionJournal();

}  // namespace postsift
