// Line ends as a host's text files have them.
#pragma once

#include <string>
#include <string_view>

namespace postsift::platform {

// `text` with every line feed that ends a line ended by CR LF instead, as Windows programs
// (a batch file's ECHO, older Notepad) end theirs; a CR LF already there stays as it is.
std::string withCrLf(std::string_view text);

}  // namespace postsift::platform
