// The set-up that --delete and --undelete share before their first line: the engine takes the
// process, and the board's header files are found as a scan finds them.
#pragma once

#include "journal/line_engine.h"

namespace postsift {

// Begins `command` (a dry run when the command line asks for one), then reads the
// configuration, RENEGADE.DAT, MBASES.DAT and, where there is one, MEMAIL.DAT as a scan does
// (read only; a failure ends the run as it ends a scan) and takes the header file of each
// base, skipped or not, and of the private mail base, as the board's own.
void setUpLineCommand(const LineCommand& command);

}  // namespace postsift
