// Runs the real postsift binary on a pseudo-terminal: a temporary current directory, keys
// written to the terminal, and everything the program shows read into a terminal emulator.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/vterm_screen.h"

namespace postsift::testing {

struct PtyOptions {
  std::vector<std::string> arguments;
  int rows = 25;
  int columns = 80;
  // Standard output goes to a pipe instead of the terminal (standard input stays on it).
  bool outputToPipe = false;
  // Standard input comes from a pipe holding these bytes instead of the terminal.
  std::optional<std::string> input;
  // Started by root, the program runs as nobody (65534), for whom permission bits count.
  bool unprivileged = false;
};

class PtyRun {
 public:
  // Starts the program in `directory`.
  PtyRun(const std::filesystem::path& directory, const PtyOptions& options);
  ~PtyRun();
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  // Types `bytes` on the terminal.
  void send(std::string_view bytes);
  // Changes the terminal's size, as a user resizing the window does.
  void resize(int rows, int columns);
  // Sends `signal` to the program.
  void signal(int signal);
  // Reads what the program shows until `done` holds; false when `limit` passed first.
  bool waitUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(15));
  // Waits for the end of the process (killed after `limit`) and reads the rest of its output.
  // The exit code, or -1 when it did not exit by itself.
  int finish(std::chrono::milliseconds limit = std::chrono::seconds(20));

  const EmulatedTerminal& terminal() const { return terminal_; }
  // The bytes written to standard output, as they came.
  const std::string& output() const { return output_; }
  // What reached the terminal when standard output went to a pipe.
  const std::string& terminalBytes() const { return terminalBytes_; }
  const std::string& errors() const { return errors_; }
  // The terminal's modes now, and as they were before the program started.
  struct termios modes() const;
  const struct termios& modesBefore() const { return modesBefore_; }
  // Whether the terminal echoes typed characters now (the program must have ended).
  bool echoes();

 private:
  // Reads what is there within `milliseconds`; false when nothing came.
  bool pump(int milliseconds);

  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;
  int outputPipe_ = -1;
  int errorPipe_ = -1;
  bool outputToPipe_;
  EmulatedTerminal terminal_;
  std::string output_;
  std::string terminalBytes_;
  std::string errors_;
  struct termios modesBefore_ {};
};

}  // namespace postsift::testing
