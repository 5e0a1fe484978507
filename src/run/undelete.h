// `postsift --undelete [FILE]`: the deletions DELETED.LOG (or a copy of some of its lines)
// lists, set back where the record is still the one that was deleted, in the board's own header
// files alone. A run as a scan is, but that it shows no screen: its output is a line for each
// journal line as soon as it is decided, then the totals; it writes no ERRORS.LOG entry.
#pragma once

namespace postsift {

// Reads the configuration, RENEGADE.DAT and MBASES.DAT as a scan does (read only), to know the
// board's header files; then restores every line of the journal (`commandOptions.journalPath`)
// or, without one, the lines of the latest run that DELETED.LOG lists. With a dry run it says
// what it would restore and writes nothing. Ends with exit code 0 when every line was restored
// or was not deleted, 10 otherwise; a break ends it with 255 and the totals so far.
[[noreturn]] void runUndelete();

}  // namespace postsift
