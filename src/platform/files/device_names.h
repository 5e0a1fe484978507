// The names that Windows takes for a device rather than a file, in any directory and with
// any extension: a board's file name that is one of them would open a serial port, a printer
// or the console there (COM1 is often the board's own modem).
#pragma once

#include <string>
#include <string_view>

namespace postsift::platform {

// The device that Windows takes the last component of `path` for, in upper case ("COM1" for
// "C:\BBS\MSGS\com1.hdr"), or "" when that component names a file. The component counts
// from its last backslash or slash and after a drive prefix; what Windows ignores of it is
// ignored here too: everything from the first dot or colon on, and blanks before that.
std::string windowsDeviceOf(std::string_view path);

}  // namespace postsift::platform
