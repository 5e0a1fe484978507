// Paths as a board kept for DOS or Windows stores them, found on a POSIX file system: a
// backslash separates directories, a drive prefix "C:" is a directory of that name in the
// current directory (the sysop links it to the drive's root once), and a name that does not
// exist exactly as written is matched without regard to ASCII letter case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/files/files.h"

namespace postsift::platform::posix {

// `path` with "/" for every backslash and a "/" after a drive prefix that has none
// ("C:FILE" is FILE in the root of C:). No disk access.
std::string hostSeparators(std::string_view path);

struct ResolvedPath {
  std::string path;  // the host path to open or create
  IoStatus status = dosError::kNone;
  // Where finding it stopped: the first component with no entry (as written) and the host
  // directory it is not in; with a status other than 0, the component that several entries
  // match. Both empty when every component was found.
  std::string stoppedAt{};
  std::string stoppedIn{};
  // The entries that the component where finding it stopped matches, in byte order, when
  // there are several.
  std::vector<std::string> caseTwins{};
};

// Finds `path` on disk, component by component. A component that exists as written is kept;
// otherwise the one entry of its directory that equals it without regard to case takes its
// place; with none it is kept as written (so a new file gets the name as given). Two or more
// such entries are never guessed between: the status is 2 for the last component, 3 for a
// directory.
ResolvedPath resolveDosPath(std::string_view path);

// The refusal of `resolved`, whose status tells that several entries match a component.
os::Result caseTwinsFailure(const ResolvedPath& resolved);

// `hostPath` with the current directory before it when it is relative.
std::string absoluteHostPath(std::string_view hostPath);

// Where `resolved` lies on this host, in words for a failure report: its absolute path, or
// `no "DATA" in /srv/bbs/C:/RENEGADE` for the first component not found.
std::string describeHostPlace(const ResolvedPath& resolved);

}  // namespace postsift::platform::posix
