// What the file operation in progress is and, when it fails, why: kept so that a run ended by
// a file failure can say on standard error which operation failed, on which file as it was
// given, where that is on this host, and the system's own reason. The file layer calls in at
// the start of every operation, the host's files at their failure points; nothing here
// touches the system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace postsift::platform {

enum class FileOperation { kOpen, kCreate, kRead, kWrite, kSeek, kSize, kFlush, kClose };

struct FileFailure {
  FileOperation operation = FileOperation::kOpen;
  std::string givenPath;  // as the configuration or the board gave it
  std::string hostPlace;  // the path on this host, or where finding it stopped
  std::string reason;     // the system's own words
  // Not found because the name matched several entries that differ only in letter case: it
  // is there, but which one is meant is not guessed.
  bool caseTwins = false;
};

// `cannot open C:\X\Y.DAT: no "X" in /srv/bbs/C: (No such file or directory)`.
std::string describeFileFailure(const FileFailure& failure);

// Words for a failure that came with no reason from the system: a short read, a file that is
// not open, a fault planted by a test.
std::string reasonForCode(IoStatus code);

// A new run: no file has a name yet, no operation is in progress.
void resetFileFailures();

// `operation` on `file` starts; what the previous operation noted is dropped.
void beginFileOperation(FileOperation operation, const void* file);
// The file object `file` is (being) opened on `givenPath`, found on this host at `hostPath`.
void noteFileName(const void* file, std::string_view givenPath, std::string hostPath);
void forgetFileName(const void* file);

// The file of the operation in progress was found on this host at `hostPath`.
void noteHostPath(std::string hostPath);

// The operation in progress failed: where on the host (empty: the file's host path), and why,
// in the system's words (with none noted, the words of the code the operation returns).
void noteFileFailure(std::string hostPlace, std::string reason);

// The operation in progress failed because the name matched several entries that differ
// only in letter case.
void noteCaseTwins();

// The failure of the operation in progress, which returned `code`.
FileFailure currentFileFailure(IoStatus code);

}  // namespace postsift::platform
