// `postsift --undelete [FILE]`: the deletions DELETED.LOG (or a copy of some of its lines)
// lists, set back where the record is still the one that was deleted. It reads no
// configuration and walks no base.
#pragma once

#include <cstddef>
#include <string>

#include "platform/host/host.h"

namespace postsift {

// The longest journal line taken, in bytes: far beyond any line a run writes.
inline constexpr std::size_t kLongestJournalLine = 16384;

// Restores every line of `journal`, or with an empty path the lines of the latest run that
// DELETED.LOG lists; with `dryRun` says what it would restore and writes nothing. One output
// line per journal line, then the total and the reminder; exit code 0 when every line was
// restored or was not deleted, 10 otherwise; a journal that cannot be read ends with the
// error of that read.
platform::EarlyEnd runUndelete(const std::string& journal, bool dryRun);

}  // namespace postsift
