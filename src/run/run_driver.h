// The run driver: start-up, the phases in their fixed order, completion.
#pragma once

namespace postsift {

// Zero-fills the run's state, as a new process starts with it.
void resetRunState();
// The whole run; it never returns to its caller but ends the process.
void runProgram();
// Closes every file, shows the completion message and ends with exit code 0.
void completeRun();

}  // namespace postsift
