// What the tests of the real binary share: a temporary folder to run it in, the board most of
// them scan, and the ANSI palette indices that the console's colours show as.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "board_plan/board_plan.h"

namespace postsift::testing {

// A bound in wall time on what the program does: the sanitizers' build runs it several times
// slower, and its exit (the leak check) takes time of its own.
#ifdef POSTSIFT_SANITIZED
inline constexpr int kSlowdown = 4;
#else
inline constexpr int kSlowdown = 1;
#endif
template <typename Rep, typename Period>
constexpr auto promptly(std::chrono::duration<Rep, Period> bound) {
  return bound * kSlowdown;
}

namespace ansi {
inline constexpr int kBlack = 0;
inline constexpr int kLightGrey = 7;   // PC 7
inline constexpr int kLightRed = 9;    // PC 12
inline constexpr int kYellow = 11;     // PC 14
inline constexpr int kLightBlue = 12;  // PC 9
inline constexpr int kLightCyan = 14;  // PC 11
inline constexpr int kWhite = 15;      // PC 15
}  // namespace ansi

// A batch transcript without its first line, which names the run (its start and process id
// differ from run to run); that line must be there, in its form.
inline std::string afterRunLine(const std::string& transcript) {
  static const std::regex line(
      "postsift 2\\.60 run \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} pid \\d+"
      "( dry run)?, configuration [^\n]*\n");
  std::smatch found;
  if (!std::regex_search(transcript, found, line, std::regex_constants::match_continuous)) {
    ADD_FAILURE() << "no run line first: " << transcript;
    return transcript;
  }
  return transcript.substr(static_cast<std::size_t>(found.length(0)));
}

// `text` with the run's id in each way back ("To set them back: ... --run "<id>"") written as
// "ID": it differs from run to run.
inline std::string anyRunId(const std::string& text) {
  static const std::regex id("--run \"[^\"]+\"");
  return std::regex_replace(text, id, "--run \"ID\"");
}
inline const std::string kWayBackOfAnyRun = "To set them back: postsift --undelete --run \"ID\"";

// Whether process `pid`, once it runs the program, has `file` open, looked for in /proc until
// `limit` has passed.
inline bool holdsOpen(pid_t pid, const std::filesystem::path& file,
                      std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  const std::filesystem::path process = std::filesystem::path("/proc") / std::to_string(pid);
  const std::filesystem::path fds = process / "fd";
  while (std::chrono::steady_clock::now() < until) {
    std::error_code error;
    if (std::filesystem::read_symlink(process / "exe", error) !=
        std::filesystem::weakly_canonical(POSTSIFT_FASTCLOCK_BINARY)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    for (const std::filesystem::directory_entry& fd :
         std::filesystem::directory_iterator(fds, error)) {
      std::error_code linkError;
      if (std::filesystem::read_symlink(fd.path(), linkError) == file) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "postsift-pty-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  // The board in dir/board with one base, General (files GENERAL), holding `messages`, and
  // dir/postsift.cfg pointing at it with the modes and lists of `configuration`.
  void writeGeneralBoard(const std::vector<MessagePlan>& messages,
                         ConfigurationPlan configuration) const {
    writeBoard(dir / "board",
               BoardPlan{.bases = {BasePlan{
                             .name = "General", .fileName = "GENERAL", .messages = messages}}});
    configuration.boardDirectory = directoryOf(dir / "board");
    writeConfiguration(dir / "postsift.cfg", configuration);
  }
  // The status byte of each message of the base General in dir/board.
  std::vector<int> statuses() const {
    return headerStatuses(dir / "board" / "msgs" / "GENERAL.hdr");
  }

  std::filesystem::path dir;
};

}  // namespace postsift::testing
