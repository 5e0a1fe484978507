// What --delete and --undelete share before their first line: the board's header files found
// as a scan finds them.
#pragma once

namespace postsift {

// Reads the configuration, RENEGADE.DAT, MBASES.DAT and, where there is one, MEMAIL.DAT as a
// scan does (read only; a failure ends the run as it ends a scan) and takes the header file of
// each base, skipped or not, and of the private mail base, as the board's own.
void findBoardHeaders();

}  // namespace postsift
