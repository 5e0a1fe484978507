// `postsift --keep LIST`: the messages that LIST's lines name (lines of a dry run's list, or
// deletion lines of DELETED.LOG; with --run ID, that run's lines) are kept from now on: each
// still as its line names it gets a line in KEEP.LOG, which every later scan looks at before
// it reports a message. It sets and clears no bit. A run as --delete is: no screen, no waits,
// a line of output for each line as soon as it is decided, then the totals.
#pragma once

namespace postsift {

// Reads the configuration, RENEGADE.DAT and MBASES.DAT as a scan does (read only) and
// KEEP.LOG, then goes through the lines. With a dry run it says what it would keep and writes
// nothing. Ends with exit code 0 when every line was kept or was kept already, 10 otherwise; a
// break ends it with 255 and the totals so far.
[[noreturn]] void runKeep();

}  // namespace postsift
