// The program's arguments as the shell gave them: each taken whole, blanks included.
#pragma once

#include <string>
#include <vector>

namespace postsift::platform {

// The arguments after the program name, `argv[1]` to `argv[argc - 1]`, unchanged.
std::vector<std::string> commandLineArguments(int argc, const char* const* argv);

}  // namespace postsift::platform
