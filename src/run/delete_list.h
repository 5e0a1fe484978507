// `postsift --delete LIST`: the messages whose lines the sysop left on a dry run's list of hits
// are deleted, and nothing else: only where the record is still the one listed, in the board's
// own header files alone, each deletion written to DELETED.LOG first, as a scan's is. A run as
// an undelete is: no screen, no waits, a line of output for each line of the list as soon as
// it is decided, then the totals; no ERRORS.LOG entry.
#pragma once

namespace postsift {

// Reads the configuration, RENEGADE.DAT and MBASES.DAT as a scan does (read only), to know the
// board's header files; then goes through the list (`commandOptions.deleteListPath`). With a
// dry run it says what it would delete and writes nothing. Ends with exit code 0 when every
// line was deleted or was deleted already, 10 otherwise; a break ends it with 255 and the
// totals so far.
[[noreturn]] void runDeleteList();

}  // namespace postsift
