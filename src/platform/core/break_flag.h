// A break, and the console's output that cannot be written: what a wait, a key read or a write
// asks, and what ends the run at the next console write or key read.
#pragma once

#include <string>

namespace postsift::platform {

// Break handling: a break requested (Ctrl-C, a terminating signal) ends the program with exit
// code 255 at the next console write or key read. The request stays until cleared: the host
// clears it where it installs its break handlers, so that one that comes before the run is
// kept; in-process runs are cleared by whoever starts them.
void requestBreak();
bool breakRequested();
void clearBreak();
void checkBreak();

// The console's output cannot be written: a transcript write failed (`code` 101, a disk write
// error, `line` saying why on standard error, made safe) or the terminal hung up (255, the
// break). The run ends with it at once, at the console write or key read under way, before
// anything more is done; only the first is kept. Once the run is ending it changes nothing.
void noteOutputFailure(int code, std::string line = {});

// From the start of a run to its exit hooks checkBreak may end it (the run process says when);
// an output failure noted before the start is forgotten.
void startBreakChecks();
void stopBreakChecks();

}  // namespace postsift::platform
