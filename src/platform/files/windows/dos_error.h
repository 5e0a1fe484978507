// The DOS error number of a Windows failure, from its real cause.
#pragma once

#include <windows.h>

#include <string>

#include "platform/core/windows/system_message.h"
#include "platform/files/file_system.h"
#include "platform/files/files.h"

namespace postsift::platform::windows {

// `otherwise` for a cause DOS has no number for: the failing operation's own (101 for a
// write, 100 for a read, 5 for an open). A file held by another program in a sharing mode that
// keeps us out (a board with a header open deny-write), or a range it has locked, is access
// denied (5, "File Access Denied"), as DOS gives it.
IoStatus dosErrorOf(DWORD error, IoStatus otherwise);

// The failure `error`: its DOS number (as dosErrorOf) and the system's words for it.
os::Result failure(DWORD error, IoStatus otherwise);

}  // namespace postsift::platform::windows
