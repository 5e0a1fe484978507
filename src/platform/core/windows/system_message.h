// The system's own words for a Windows error, which the file layer's and the console's
// failure lines give as their reason.
#pragma once

#include <windows.h>

#include <string>

namespace postsift::platform::windows {

// The system's own words for `error` (FormatMessageW), in UTF-8 as the host's text is on the
// failure line: "The process cannot access the file because it is being used by another
// process".
std::string systemMessage(DWORD error);

}  // namespace postsift::platform::windows
