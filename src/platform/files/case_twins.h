// A name that several entries of its directory match without regard to letter case, none of
// them as written: each host finds the entries its own way, and the refusal is the same.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_system.h"

namespace postsift::platform::os {

// The failure `status` (2 for the file, 3 for a directory on the way) for `name`, which the
// entries `matches` of `directory` (the host's full path, in its text) equal in other cases:
// `"Gen.hdr" matches more than one entry of C:\BBS\MSGS: "GEN.HDR", "gen.hdr"`, the entries
// in byte order, and no guess between them.
Result caseTwinsFailure(IoStatus status, std::string_view name, std::string_view directory,
                        std::vector<std::string> matches);

}  // namespace postsift::platform::os
