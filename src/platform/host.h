// The process entry on the host system: binds the console to the terminal (or to plain text
// when standard output is not one), the keyboard, the clock and the break signals, runs
// `program` as a whole process and returns its exit code.
#pragma once

namespace postsift::platform {

class Clock;

// `clock` stands in for the host's real clock when given (benchmark builds only).
int hostMain(int argc, char** argv, void (*program)(), Clock* clock = nullptr);

}  // namespace postsift::platform
