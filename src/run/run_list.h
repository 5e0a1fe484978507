// `postsift --undelete --list [FILE]`: the runs DELETED.LOG (or FILE) holds, oldest first, one
// line each, so that one can be named to --undelete --run without a search tool. It reads the
// journal alone, and changes nothing.
#pragma once

namespace postsift {

// Lists the runs of the journal (`commandOptions.journalPath`, or DELETED.LOG) on standard
// output: each run's id, its lines, its bases, and its first and last deletion time; then how
// many runs and lines it holds, and the lines not understood. Ends with exit code 0.
[[noreturn]] void listJournalRuns();

}  // namespace postsift
