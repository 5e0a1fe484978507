/*
 * Keeps what is known of the file operation under way and turns its failure into one line of
 * words. beginFileOperation starts a clean record, the note functions add to it while the
 * operation runs, and currentFileFailure reads it afterwards into a FileFailure that
 * describeFileFailure can word. The names are kept apart from that record, by file object, and so
 * outlast a single operation. Both sit in one state for the whole process, so a new operation
 * replaces the record of the one before.
 */
#include "platform/file_failure.h"

#include <cerrno>
#include <cstring>
#include <map>

namespace postsift::platform {

namespace {

struct FileName {
  std::string given;
  std::string host;
  std::string openRefusal;  // why its last open failed; empty after one that worked
};

struct Operation {
  FileOperation operation = FileOperation::kOpen;
  const void* file = nullptr;
  std::optional<std::string> hostPlace;
  std::optional<std::string> reason;
  bool caseTwins = false;
};

struct State {
  // Keyed by the file object: a file that failed to open keeps its name, so that a later
  // write to it can still say which file it is and why it is not open.
  std::map<const void*, FileName> fileNames;
  Operation current;
};

// Never destroyed: files that are globals forget their names at the very end of the process.
State& state() {
  static State* const kept = new State;
  return *kept;
}

const char* verb(FileOperation operation) {
  switch (operation) {
    case FileOperation::kOpen:
      return "open";
    case FileOperation::kCreate:
      return "create";
    case FileOperation::kRead:
      return "read";
    case FileOperation::kWrite:
      return "write";
    case FileOperation::kSeek:
      return "seek in";
    case FileOperation::kSize:
      return "take the size of";
    case FileOperation::kFlush:
      return "flush";
    case FileOperation::kClose:
      return "close";
  }
  return "use";
}

bool isOpening(FileOperation operation) {
  return operation == FileOperation::kOpen || operation == FileOperation::kCreate;
}

}  // namespace

std::string describeFileFailure(const FileFailure& failure) {
  std::string line = "cannot ";
  line += verb(failure.operation);
  line += ' ';
  line += failure.givenPath;
  // Gives, say, "cannot open A.DAT: /bbs/a.dat (Permission denied)"; without a host place the
  // colon goes as well.
  if (!failure.hostPlace.empty()) line += ": " + failure.hostPlace;
  line += " (" + failure.reason + ")";
  return line;
}

std::string reasonForCode(IoStatus code) {
  switch (code) {
    case dosError::kFileNotFound:
    case dosError::kPathNotFound:
      return std::strerror(ENOENT);
    case dosError::kTooManyOpenFiles:
      return std::strerror(EMFILE);
    case dosError::kAccessDenied:
      return std::strerror(EACCES);
    case dosError::kBadHandle:
      return std::strerror(EBADF);
    case dosError::kReadPastEnd:
      return "read past the end";
    case dosError::kNotOpen:
      return "file not open";
    case dosError::kNotOpenForInput:
      return "file not open for input";
    case dosError::kNotOpenForOutput:
      return "file not open for output";
    default:
      return std::strerror(EIO);
  }
}

void resetFileFailures() {
  state().fileNames.clear();
  state().current = {};
}

void beginFileOperation(FileOperation operation, const void* file) {
  // Replaces the whole record, so that a place, a reason or case twins noted for the operation
  // before cannot show up in this one's failure.
  state().current = {operation, file, std::nullopt, std::nullopt, false};
}

void noteFileName(const void* file, std::string_view givenPath, std::string hostPath) {
  // Overwrites an entry already there, which also drops the refusal of an earlier open.
  state().fileNames[file] = {std::string(givenPath), std::move(hostPath), {}};
}

void forgetFileName(const void* file) {
  State& now = state();
  now.fileNames.erase(file);
  // A later file object may get the same address and must not be taken for this one.
  if (now.current.file == file) now.current = {};
}

void noteFileFailure(std::string hostPlace, std::string reason) {
  State& now = state();
  // An empty place adds nothing: one noted earlier in the operation stays.
  if (!hostPlace.empty()) now.current.hostPlace = std::move(hostPlace);
  // An open that failed leaves its reason with the file, for what is later tried on it.
  if (isOpening(now.current.operation)) {
    auto name = now.fileNames.find(now.current.file);
    // Copied here, before the move below takes the text out of `reason`.
    if (name != now.fileNames.end()) name->second.openRefusal = reason;
  }
  now.current.reason = std::move(reason);
}

void noteCaseTwins() {
  state().current.caseTwins = true;
}

void noteHostPath(std::string hostPath) {
  State& now = state();
  auto name = now.fileNames.find(now.current.file);
  if (name != now.fileNames.end()) name->second.host = std::move(hostPath);
}

FileFailure currentFileFailure(IoStatus code) {
  const State& now = state();
  FileFailure failure;
  failure.operation = now.current.operation;
  failure.caseTwins = now.current.caseTwins;
  auto name = now.fileNames.find(now.current.file);
  if (name != now.fileNames.end()) {
    failure.givenPath = name->second.given;
    failure.hostPlace = name->second.host;
  }
  // A place noted for this operation goes before the file's own host path.
  if (now.current.hostPlace) failure.hostPlace = *now.current.hostPlace;
  // A reason noted during the operation wins; the general words for the code serve only when there
  // is none.
  if (now.current.reason) {
    failure.reason = *now.current.reason;
    return failure;
  }
  failure.reason = reasonForCode(code);
  const bool notOpen = code == dosError::kNotOpen || code == dosError::kNotOpenForInput ||
                       code == dosError::kNotOpenForOutput;
  // With kNotOpen after an open refused as "Permission denied", this gives "file not open; opening
  // it failed: Permission denied".
  if (notOpen && name != now.fileNames.end() && !name->second.openRefusal.empty())
    failure.reason += "; opening it failed: " + name->second.openRefusal;
  return failure;
}

}  // namespace postsift::platform
