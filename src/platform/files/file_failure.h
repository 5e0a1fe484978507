// The words for a failed file operation: the line that names it, and the reason of a failure
// that came with none from the system.
#pragma once

#include <string>

#include "platform/files/files.h"

namespace postsift::platform {

// `cannot open C:\X\Y.DAT: no "X" in /srv/bbs/C: (No such file or directory)`.
// The path as given is shown by its origin; the host place and the reason are the host's.
DiagnosticLine describeFileFailure(const FileFailure& failure);

// Words for a failure that came with no reason from the system: a short read, a file that is
// not open, a fault planted by a test.
std::string reasonForCode(IoStatus code);

}  // namespace postsift::platform
