// A dry run's list of hits (--hits LIST): one line per unwanted message, in DELETED.LOG's form,
// in the order found, so that the sysop can review them at leisure and hand what he keeps on
// it to --delete. The run's id in field 1 is followed by " dry run": no line of it is ever
// taken for a deletion.
#pragma once

#include <cstdint>
#include <string>

#include "journal/deletion_log.h"
#include "platform/files/files.h"

namespace postsift {

// Forgets the list of an earlier run in this process.
void resetHitsList();
// Makes the list, new, before anything is read: error 80 (kFileExists) when an entry of that
// name is there, which is left as it is; any other failure is the create's.
platform::FileStatus createHitsList(const std::string& path);
// From here on, every end that is not the completion says in the transcript's last line that
// the list is incomplete (it holds the whole lines written so far).
void installHitsListEnd();
// Whether a list is being made.
bool listingHits();
// Writes the line of `entry`, a message as judged, with this run's id marked as a dry run's; a
// failure to write it ends the run with that error.
void listHit(DeletionEntry entry);
// The completion: the list forced to disk once and closed; a failure ends the run with it.
void finishHitsList();
// The list's path as given (empty: none is made), and its lines so far, for the totals.
const std::string& hitsListPath();
std::uint64_t hitsListed();

}  // namespace postsift
