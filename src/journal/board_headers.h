// The board's own header files, as a scan finds them, for the runs that act on the lines of a
// journal or a list of hits rather than walk the board: a line is acted on only when the file
// it names is one of them, and that file is then opened by the board's own path.
#pragma once

#include <string>
#include <vector>

#include "platform/files/files.h"

namespace postsift {

// A header file of the board: its path as the board gives it, and the file that path named
// when the run began.
struct BoardHeader {
  std::string path;  // code page 437, as the board stores it
  platform::FileIdentity identity;
};

// Forgets the header files taken so far.
void clearBoardHeaders();
// Takes `path` (code page 437, as the board stores it) as one of the board's header files when
// it names a regular file now; a name that a scan never opens is not taken.
void addBoardHeader(const std::string& path);

// The board's header file that `hostPath` (a line's field 11) names now, however it reaches it
// (a link, "..", another letter case); a Windows device name is never looked at. Null when it
// is none of them, or when the path names no file: `failure` then says why.
const BoardHeader* boardHeaderNamed(const std::string& hostPath, platform::FileStatus& failure);

}  // namespace postsift
