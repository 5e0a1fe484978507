// The real postsift.exe under wine beside the Linux build on a copy of the same board: where
// each run's files lie, how the programs are started, and what a run left behind.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/screen.h"

namespace postsift::testing {

// A program's end: its exit code (-1 when it had to be killed) and what it wrote.
struct Finished {
  int exitCode = -1;
  std::string output;
  std::string errors;
};

// A program started in `directory` with `input` on standard input; wait() ends it, killing it
// after `limitSeconds`.
class Started {
 public:
  Started(const std::vector<std::string>& command, const std::filesystem::path& directory,
          const std::string& input, const std::vector<std::string>& environment = {},
          int limitSeconds = 60);
  Finished wait();
  // What it has written to standard output so far.
  std::string outputSoFar() const;

 private:
  int pid_ = -1;
  std::filesystem::path outputFile_;
  std::filesystem::path errorFile_;
};

// Where wine runs: the prefix of the build tree, drive C: in it, and how to start an exe with
// its diagnostics silenced; the console driver runs on a virtual display.
struct Wine {
  static bool present();
  // Makes the prefix on first use.
  static void prepare();
  // Ends the prefix's wine server and what it runs: a console lives on the display of the
  // session that made it, so each run on a display of its own begins and ends a session.
  static void endSession();
  static std::filesystem::path driveC();
  // `exe` and its arguments, as wine starts them.
  static std::vector<std::string> command(const std::vector<std::string>& exeAndArguments,
                                          bool display = false);
  static std::vector<std::string> environment();
};

// A regular file's bytes by its path below a folder; a directory as an empty entry.
using Files = std::map<std::string, std::vector<std::uint8_t>>;
Files snapshot(const std::filesystem::path& folder);

// The dump of a console screen the driver printed after "screen": the cells (code page 437
// bytes of the glyphs shown, attributes) and the cursor.
struct ConsoleDump {
  std::vector<platform::Cell> cells;  // row by row from (1, 1)
  int column = 0;
  int row = 0;
  const platform::Cell& cell(int column, int row) const {
    return cells[static_cast<std::size_t>((row - 1) * platform::kScreenColumns + column - 1)];
  }
};
std::vector<ConsoleDump> consoleDumps(const std::string& driverOutput);

// Where the console differs from the screen of the Linux build, one line per cell and one for
// the cursor, or "" when they show the same.
std::string screenDifferences(const platform::Screen& expected, const ConsoleDump& shown);

}  // namespace postsift::testing
