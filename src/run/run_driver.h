// The run driver: start-up, the phases in their fixed order, completion.
#pragma once

namespace postsift {

// Zero-fills the run's state, as a new process starts with it.
void resetRunState();
// The whole run; it never returns to its caller but ends the process.
void runProgram();
// Closes every file, shows the completion message and ends with exit code 0, or 10 when a
// base was passed over.
void completeRun();

}  // namespace postsift
