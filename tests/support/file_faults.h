// File failures planted from the test side: the test program puts a file system between the
// file layer and the host's that counts the host calls it sees (open, close, read, write, size,
// cut, lock, unlock) and fails the planned ones before they touch the disk (but for the first
// half of a write, as a full disk takes it), as the host would: with the error number and, for
// the reason, the words of that number.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/files/files.h"

namespace postsift::testing {

// The `operation`-th host call (1-based, counted from the plan; 0 for none) and the `count` - 1
// after it fail with `cause`, for `reason` in the system's words (empty: the words of the
// cause).
struct FileFault {
  long operation = 0;
  platform::IoStatus cause = platform::dosError::kNone;
  long count = 1;
  std::string reason{};
  // Called after each look for a directory entry, with its answer: it may change the disk
  // meanwhile, as another program would.
  std::function<void(std::string_view path, bool found)> afterLookup{};
  // Called once, right before the `operation`-th call reaches the host: it may change the disk
  // at that moment, as the board would (a pack, a cut, a file renamed over). With no cause
  // given, that call then goes on as planned for none.
  std::function<void()> beforeOperation{};
  // Called before each open reaches the host, with the path in the host's text and the mode:
  // it may change the disk at that moment, or answer for the host as the host would (a link
  // refused in the path's last place), and the host is then not asked.
  std::function<std::optional<platform::os::Result>(std::string_view path,
                                                    const platform::os::OpenMode& mode)>
      atOpen{};
};

// Plans `fault` and counts calls from zero again; a run planned for starts right after.
void planFileFault(FileFault fault = {});
// The host calls since the last plan.
long fileOperationCount();
// Their kinds, in order: "open", "close", "read", "write", "size", "cut", "lock", "unlock".
const std::vector<std::string>& fileOperations();

}  // namespace postsift::testing
