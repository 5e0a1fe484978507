// What the program says differently on each host, and the one convention of its command line
// that differs: each host's backend fills them in, so that the words above it fit the host a
// sysop is on.
#pragma once

#include <string_view>

namespace postsift::platform {

struct HostWords {
  // How a run is broken off there, as "End of run: broken off (...)" says it.
  std::string_view breakWays;
  // A path with a drive (C:\BBS\) is found through a link named after the drive in the folder
  // the program runs from, as on a Linux host that keeps a DOS board.
  bool drivesThroughLinks = false;
  // A DOS user writes a switch with a slash (/N): such an argument is never a file name.
  bool slashSwitches = false;
  // The separator of the host's own paths.
  char separator = '/';
};

// The words of the host this program was built for.
const HostWords& hostWords();

// Linux's and Windows' words, for tests of either on any host.
inline constexpr HostWords kPosixWords{"Ctrl-C or a signal to stop", true, false, '/'};
inline constexpr HostWords kWindowsWords{"Ctrl-C or Ctrl-Break", false, true, '\\'};

}  // namespace postsift::platform
