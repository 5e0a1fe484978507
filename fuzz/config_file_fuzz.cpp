// The configuration reader over any file: the input is written as postsift.cfg in a directory
// of its own and loaded the way a run loads it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/files/files.h"
#include "platform/host/run_process.h"
#include "run/configuration.h"
#include "run/run_driver.h"
#include "support/quiet_platform.h"

namespace {

namespace fs = std::filesystem;
using namespace postsift;

void require(bool condition) {
  if (!condition) std::abort();
}

using testing::NoKeys;
using testing::NoWaitClock;

void loadOnly() {
  resetRunState();
  loadConfiguration();
}

bool hasLowerCase(std::string_view text) {
  return text.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string_view::npos;
}

template <std::size_t N, std::size_t M>
void requireList(const std::array<ShortString<N>, M>& list, std::uint8_t count) {
  require(count <= M);
  for (std::size_t i = 0; i < M; ++i) {
    require(list[i].size() <= N);
    require(!hasLowerCase(list[i].view()));
    if (i >= count) require(list[i].empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A directory of this process's own, in memory where there is such a file system.
  const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "postsift-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  fs::current_path(pattern);
  // Removed at exit; a crash leaves it for a look.
  static const std::string directory = pattern;
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(directory, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out("postsift.cfg", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  NoWaitClock clock;
  NoKeys keys;
  platform::ProcessEnvironment environment;
  environment.clock = &clock;
  environment.keyboard = &keys;
  const int exitCode = platform::runProcess(environment, loadOnly);
  // The file is there and readable: the only way to fail is a refusal, which names its line,
  // once the file is closed.
  require(exitCode == 0 || exitCode == platform::dosError::kBadNumericFormat);
  require(environment.filesOpenAtEnd == 0);
  if (exitCode != 0) {
    require(std::any_of(
        environment.diagnostics.begin(), environment.diagnostics.end(),
        [](const std::string& line) { return line.starts_with("postsift: postsift.cfg line "); }));
    return 0;
  }

  const ScanSettings& s = scanSettings;
  const std::string_view field = s.fieldMode.view(), action = s.actionMode.view();
  require(field == "TO" || field == "FROM" || field == "BOTH");
  require(action == "ASK" || action == "AUTO");
  for (int i = 0; i < s.userCount; ++i) require(!s.userNames[i].empty());
  requireList(s.userNames, s.userCount);
  requireList(s.searchWords, s.wordCount);
  requireList(s.skipBaseNames, s.skipCount);
  return 0;
}
