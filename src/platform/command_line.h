// The program's arguments as the DOS command line gives them: separated by blanks or any
// other character of code 32 or below, with no quoting.
#pragma once

#include <string>
#include <vector>

namespace postsift::platform {

// The arguments split again at every character of code 32 or below; empty pieces are dropped.
std::vector<std::string> splitArguments(const std::vector<std::string>& arguments);

// The arguments after the program name, `argv[1]` to `argv[argc - 1]`, split as above.
std::vector<std::string> commandLineArguments(int argc, const char* const* argv);

}  // namespace postsift::platform
