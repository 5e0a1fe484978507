// The board's own header files, as a scan finds them, for the runs that act on the lines of a
// journal or a list of hits rather than walk the board: a line is acted on only when the file
// it names is one of them, and that file is then opened by the board's own path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bbs/header_file.h"
#include "platform/files/files.h"

namespace postsift {

// A base of the board as a scan numbers and names it: #0 for private mail, then MBASES.DAT's
// in order; its name as a journal line gives it (colour codes taken out).
struct BoardBase {
  std::uint32_t number = 0;
  std::string name;
  bool operator==(const BoardBase&) const = default;
};

// A header file of the board: its path as the board gives it, the bases that keep their
// messages in it, and what the run noted of the file that path named when it began, which
// every open of it holds to.
struct BoardHeader {
  std::string path;  // code page 437, as the board stores it
  std::vector<BoardBase> bases;
  NotedHeader noted;
};

// Forgets the header files taken so far.
void clearBoardHeaders();
// Takes `path` (code page 437, as the board stores it) as the header file of base `number`
// named `name` (as the board stores it), one of the board's header files, when it names a
// regular file or a link now; a name that a scan never opens is not taken.
void addBoardHeader(const std::string& path, std::uint32_t number, std::string_view name);

// The board's header file that `hostPath` (a line's field 11) names now, however it reaches it
// (a link, "..", another letter case); a Windows device name is never looked at. Null when it
// is none of them, or when the path names no file: `failure` then says why. A header file of
// the board that is itself a link leads to the file it names: that file is known for the
// board's, so that its lines are left alone as a link out of the board, but a header file of
// the board's own comes first.
const BoardHeader* boardHeaderNamed(const std::string& hostPath, platform::FileStatus& failure);

}  // namespace postsift
