// File failures planted from the test side: the test program puts a file system between the
// file layer and the host's that counts the file layer's operations (open, read, readLine,
// seek, size, write, flush, close, ...) and fails the planned ones before they touch the disk.
#pragma once

#include <string>

#include "platform/files.h"

namespace postsift::testing {

// The `operation`-th file operation (1-based, counted from the plan; 0 for none) and the
// `count` - 1 after it fail with `cause`, for `reason` in the system's words (empty: the words
// of the cause).
struct FileFault {
  long operation = 0;
  platform::IoStatus cause = platform::dosError::kNone;
  long count = 1;
  std::string reason{};
};

// Plans `fault` and counts operations from zero again; a run planned for starts right after.
void planFileFault(FileFault fault = {});
// The file operations since the last plan.
long fileOperationCount();

}  // namespace postsift::testing
