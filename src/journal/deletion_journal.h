// DELETED.LOG in a run that may delete: opened before anything is searched or changed, and
// each deletion's line written and forced to disk before its deleted bit is set.
#pragma once

#include <string>
#include <string_view>

#include "journal/deletion_log.h"
#include "platform/files/files.h"

namespace postsift {

// Opens DELETED.LOG in the current directory for appending (created when missing); a failure
// ends the run with the open's error.
void openDeletionJournal();
// Writes the line of `entry`, deleted by this run, and forces it to disk; a failure ends the
// run with that write's error.
void journalDeletion(DeletionEntry entry);
// Writes `lines`, whole lines that formatDeletionLine made, in one append forced to disk, as a
// deletion's line is: for a run that makes several deletions at once.
platform::FileStatus journalLines(std::string_view lines);
// Closes DELETED.LOG, ignoring the outcome: every line is on the disk already.
void closeDeletionJournal();
// The time a deletion made now is written down with ("2026-12-25 03:00:15").
std::string deletionTime();

}  // namespace postsift
