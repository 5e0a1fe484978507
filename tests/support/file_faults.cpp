#include "support/file_faults.h"

#include "platform/file_failure.h"
#include "platform/os_file.h"

namespace postsift::testing {

namespace {

namespace os = platform::os;
using platform::IoStatus;

// Every call goes on to the host's; only the start of an operation is looked at.
class FaultingFileSystem final : public os::FileSystem {
 public:
  explicit FaultingFileSystem(os::FileSystem& host) : host_(host) {}

  FileFault plan;
  long operations = 0;

  IoStatus beginOperation(platform::FileOperation operation, const void* file) override {
    if (IoStatus status = host_.beginOperation(operation, file)) return status;
    ++operations;
    if (plan.operation != 0 && operations >= plan.operation &&
        operations - plan.operation < plan.count) {
      platform::noteFileFailure({}, platform::reasonForCode(plan.cause));
      return plan.cause;
    }
    return platform::dosError::kNone;
  }
  std::string hostPlaceOf(std::string_view path) override { return host_.hostPlaceOf(path); }
  IoStatus openFile(std::string_view path, os::OpenMode mode, os::Creation creation,
                    os::FileHandle& file) override {
    return host_.openFile(path, mode, creation, file);
  }
  IoStatus closeFile(os::FileHandle file) override { return host_.closeFile(file); }
  IoStatus readAt(os::FileHandle file, std::uint64_t offset, void* buffer, std::size_t bytes,
                  std::size_t& got) override {
    return host_.readAt(file, offset, buffer, bytes, got);
  }
  IoStatus writeAt(os::FileHandle file, std::uint64_t offset, const void* buffer,
                   std::size_t bytes) override {
    return host_.writeAt(file, offset, buffer, bytes);
  }
  IoStatus fileSize(os::FileHandle file, std::uint64_t& bytes) override {
    return host_.fileSize(file, bytes);
  }
  IoStatus truncateFile(os::FileHandle file, std::uint64_t length) override {
    return host_.truncateFile(file, length);
  }
  IoStatus identifyFile(os::FileHandle file, os::FileIdentity& identity) override {
    return host_.identifyFile(file, identity);
  }
  IoStatus identifyPath(std::string_view path, os::FileIdentity& identity) override {
    return host_.identifyPath(path, identity);
  }
  bool entryExists(std::string_view path) override { return host_.entryExists(path); }

 private:
  os::FileSystem& host_;
};

// In place for the whole test program, and never destroyed: files that are globals are
// closed at the very end of the process.
FaultingFileSystem& faulting() {
  static FaultingFileSystem* const kept = [] {
    auto* files = new FaultingFileSystem(os::fileSystem());
    os::replaceFileSystem(files);
    return files;
  }();
  return *kept;
}

// Installed before any test runs.
[[maybe_unused]] const bool installed = (faulting(), true);

}  // namespace

void planFileFault(FileFault fault) {
  faulting().plan = fault;
  faulting().operations = 0;
}

long fileOperationCount() {
  return faulting().operations;
}

}  // namespace postsift::testing
