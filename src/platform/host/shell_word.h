// A word for the host's shell, in a command the program prints for a person to run as it
// stands: quoted so that the shell hands it to the program whole, blanks and all.
#pragma once

#include <string>
#include <string_view>

namespace postsift::platform {

// `text` as one word of a command line: in single quotes for a POSIX shell (a quote within as
// '\''), in double quotes for the Windows command prompt (where a file name holds none).
std::string shellWord(std::string_view text);

}  // namespace postsift::platform
