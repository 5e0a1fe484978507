#include "support/file_faults.h"

#include <optional>

#include "platform/files/file_system.h"

namespace postsift::testing {

namespace {

namespace os = platform::os;

// Every call is counted and, unless planned to fail, goes on to the host's.
class FaultingFileSystem final : public os::FileSystem {
 public:
  explicit FaultingFileSystem(os::FileSystem& host) : host_(host) {}

  FileFault plan;
  std::vector<std::string> calls;

  std::string hostPathOf(platform::GivenPath path) override { return host_.hostPathOf(path); }
  std::string hostPlaceOf(std::string_view path) override { return host_.hostPlaceOf(path); }
  os::Result openFile(std::string_view path, os::OpenMode mode, os::Creation creation,
                      os::FileHandle& file) override {
    file = os::kNoFile;
    if (auto fault = planned("open")) return *fault;
    if (plan.atOpen) {
      if (std::optional<os::Result> answer = plan.atOpen(path, mode)) return *answer;
    }
    return host_.openFile(path, mode, creation, file);
  }
  os::Result closeFile(os::FileHandle file) override {
    // A planned failure of a close still lets go of the file, as a host's failed close does.
    os::Result closed = host_.closeFile(file);
    if (auto fault = planned("close")) return *fault;
    return closed;
  }
  os::Result readAt(os::FileHandle file, std::uint64_t offset, void* buffer, std::size_t bytes,
                    std::size_t& got) override {
    got = 0;
    if (auto fault = planned("read")) return *fault;
    return host_.readAt(file, offset, buffer, bytes, got);
  }
  os::Result writeAt(os::FileHandle file, std::uint64_t offset, const void* buffer,
                     std::size_t bytes) override {
    if (auto fault = planned("write")) {
      // As a full disk does, the first half goes in before the write fails.
      (void)host_.writeAt(file, offset, buffer, bytes / 2);
      return *fault;
    }
    return host_.writeAt(file, offset, buffer, bytes);
  }
  os::Result fileSize(os::FileHandle file, std::uint64_t& bytes) override {
    if (auto fault = planned("size")) return *fault;
    return host_.fileSize(file, bytes);
  }
  os::Result truncateFile(os::FileHandle file, std::uint64_t length) override {
    if (auto fault = planned("cut")) return *fault;
    return host_.truncateFile(file, length);
  }
  os::Result syncToDisk(os::FileHandle file) override {
    if (auto fault = planned("sync")) return *fault;
    return host_.syncToDisk(file);
  }
  os::Result identifyFile(os::FileHandle file, os::FileIdentity& identity) override {
    if (auto fault = planned("identify")) return *fault;
    return host_.identifyFile(file, identity);
  }
  os::Result identifyPath(std::string_view path, os::FileIdentity& identity) override {
    if (auto fault = planned("look up")) return *fault;
    return host_.identifyPath(path, identity);
  }
  os::Result lockFile(os::FileHandle file) override {
    if (auto fault = planned("lock")) return *fault;
    return host_.lockFile(file);
  }
  os::Result unlockFile(os::FileHandle file) override {
    // A planned failure still lets go, as closing the file would.
    os::Result unlocked = host_.unlockFile(file);
    if (auto fault = planned("unlock")) return *fault;
    return unlocked;
  }
  bool isStandardInput(os::FileHandle file) override { return host_.isStandardInput(file); }
  bool entryExists(std::string_view path) override {
    const bool found = host_.entryExists(path);
    if (plan.afterLookup) plan.afterLookup(path, found);
    return found;
  }

 private:
  // Counts a call of `kind`; its failure when it is one of the planned.
  std::optional<os::Result> planned(const char* kind) {
    calls.emplace_back(kind);
    const long n = static_cast<long>(calls.size());
    if (n == plan.operation && plan.beforeOperation) plan.beforeOperation();
    if (plan.cause == platform::dosError::kNone) return std::nullopt;
    // No reason given: the file layer takes the words of the number, as for the host's own.
    if (plan.operation != 0 && n >= plan.operation && n - plan.operation < plan.count)
      return os::Result::failure(plan.cause, plan.reason);
    return std::nullopt;
  }

  os::FileSystem& host_;
};

// In place for the whole test program, and never destroyed: files that are globals are
// closed at the very end of the process.
FaultingFileSystem& faulting() {
  static FaultingFileSystem* const kept = [] {
    auto* files = new FaultingFileSystem(os::hostFileSystem());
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
  faulting().calls.clear();
}

long fileOperationCount() {
  return static_cast<long>(faulting().calls.size());
}

const std::vector<std::string>& fileOperations() {
  return faulting().calls;
}

}  // namespace postsift::testing
