// Runs postsift on a pseudo-terminal: a temporary current directory, keys written to the
// terminal, and everything the program shows read into a terminal emulator. The program is
// postsift_fastclock unless the real clock is asked for: the same program, with its waits
// recorded instead of slept.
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
  std::vector<std::string> arguments{};
  int columns = 80;
  int rows = 25;
  // Standard output goes to a pipe instead of the terminal (standard input stays on it).
  bool outputToPipe = false;
  // Standard input comes from a pipe holding these bytes instead of the terminal.
  std::optional<std::string> input{};
  // Started by root, the program runs as nobody (65534), for whom permission bits count.
  bool unprivileged = false;
  // The program to run instead of postsift_fastclock or the real binary (a copy of one).
  std::filesystem::path program{};
  // Standard error goes to the terminal too, as in an interactive shell (errors() stays empty).
  bool errorsToTerminal = false;
  // The real binary, whose waits take their time, instead of postsift_fastclock.
  bool realClock = false;
  // The first wait lasts until finish() or releaseWait(), so that the test can act during it
  // (postsift_fastclock only).
  bool holdFirstWait = false;
  // With holdFirstWait, the wait held is the first one of this length (0: the very first).
  unsigned holdWaitOf = 0;
  // Environment variables to set ("NAME=value") or to take away ("NAME"). Otherwise TERM is
  // xterm and NO_COLOR is not set, whatever the tests were started with.
  std::vector<std::string> environment{};
};

// The waits the program was asked for, as postsift_fastclock tells them.
struct RecordedWaits {
  unsigned long long count = 0;
  unsigned long long milliseconds = 0;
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
  void resize(int columns, int rows);
  // Sends `signal` to the program.
  void signal(int signal);
  // Waits until the program is in the held wait, up to `limit`; false when it did not get there.
  bool awaitHeld(std::chrono::milliseconds limit = std::chrono::seconds(15));
  // Ends the held first wait. What was typed or sent once the program was in it has reached
  // it first: the keys the terminal's input queue, a break the program.
  void releaseWait();
  // Whether the program is stopped, waiting for it up to `limit`.
  bool waitStopped(std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Writes `bytes` to the terminal as another program on it does (a shell while this one is
  // stopped).
  void showFromElsewhere(std::string_view bytes);
  // Reads what the program shows until `done` holds; false when `limit` passed first. `done` is
  // asked about the screen as it stood at each of postsift_fastclock's waits as well.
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
  // Standard error, without postsift_fastclock's closing line.
  const std::string& errors() const { return errors_; }
  // What postsift_fastclock told of its waits on leaving; nothing from the real binary, or when
  // the program was killed.
  const std::optional<RecordedWaits>& recordedWaits() const { return recordedWaits_; }
  // The program's process.
  pid_t pid() const { return pid_; }
  // From the start of the program to its end, as finish() saw it.
  std::chrono::steady_clock::duration runTime() const { return runTime_; }
  // The terminal's modes now, and as they were before the program started.
  struct termios modes() const;
  const struct termios& modesBefore() const { return modesBefore_; }
  // Whether the terminal echoes typed characters now (the program must have ended).
  bool echoes();

 private:
  // Reads what is there within `milliseconds`; false when nothing came.
  bool pump(int milliseconds);
  // Takes the held wait's marks out of what came from the terminal.
  void takeHoldMarks();
  // Pumps until `done` holds or `limit` passed; whether it holds.
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
  // Shows the terminal what has come, up to the next wait's mark (everything, when `all`);
  // false when there was nothing to show.
  bool advance(bool all = false);
  void takeReport();

  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;
  int outputPipe_ = -1;
  int errorPipe_ = -1;
  int holdPipe_ = -1;
  bool outputToPipe_;
  bool marksWaits_;
  bool sentWhileHeld_ = false;
  // Seen on the terminal: the program is in the held wait; a break was taken during it.
  bool heldSeen_ = false;
  bool breakSeen_ = false;
  // Sent once the program was seen in the held wait: keys bound for the input queue, a break.
  long keysWhileHeld_ = 0;
  bool breakWhileHeld_ = false;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::duration runTime_{};
  // Terminal bytes read but not yet shown to the emulator.
  std::string incoming_;
  EmulatedTerminal terminal_;
  std::string output_;
  std::string terminalBytes_;
  std::string errors_;
  std::optional<RecordedWaits> recordedWaits_;
  struct termios modesBefore_ {};
};

}  // namespace postsift::testing
