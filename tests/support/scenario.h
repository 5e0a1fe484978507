// Whole runs in-process: a temporary current directory, a scripted keyboard, a clock that
// records each wait instead of sleeping, and the screen as plain data.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/console/console_sink.h"
#include "platform/console/keys.h"
#include "platform/console/transcript.h"
#include "platform/host/recording_clock.h"
#include "platform/host/run_process.h"
#include "support/file_faults.h"

namespace postsift::testing {

// The screen of the run in progress, for a look from inside a wait or a key read.
inline const platform::Screen& currentEnvironmentScreen() {
  return platform::currentEnvironment().screen;
}

class ScriptedKeyboard : public platform::Keyboard {
 public:
  std::deque<int> keys;             // exhausted: the end of input
  std::function<void()> beforeKey;  // called once the prompt is shown: it may type the answer
  std::vector<platform::Screen> screensAtKeys;  // the screen at each key read: the prompts
  // Keys typed on a terminal rather than piped: those typed ahead of a prompt are dropped.
  bool onTerminal = false;
  std::vector<int> dropped;
  int readKey() override;
  void dropTypedAhead() override;
};

// The recording clock of a run, at 03:00:12 on 3/7/1999; it keeps the screen at each
// deletion's wait as well.
class ScenarioClock : public platform::RecordingClock {
 public:
  ScenarioClock();
  std::vector<platform::Screen> screensAtDeletions;  // the screen at each 1500 ms wait
  // How far its steady time moves at each look, besides the waits (none by default: only the
  // waits take time).
  unsigned steadyStep = 0;
  void wait(unsigned milliseconds) override;
  std::int64_t steadyMilliseconds() override;

 private:
  std::int64_t stepped_ = 0;
};

// The line that ends the totals of a run that deleted something, for a run of the scenario
// clock's start with no configuration named.
inline const std::string kWayBack =
    "To set them back: postsift --undelete --run \"1999-03-07 03:00:12.000 pid 0\"\n";

struct RunResult {
  int exitCode = 0;
  platform::Screen screen;
  std::vector<unsigned> waits;
  int filesOpenAtEnd = 0;
  std::vector<std::string> diagnostics;           // the lines for standard error
  std::string standardOutput;                     // text after the screen
  std::vector<platform::Screen> prompts;          // as shown while each key was awaited
  std::vector<platform::Screen> deletionReports;  // as shown during each deletion's wait

  std::string row(int r) const { return screen.trimmedRow(r); }
  std::uint8_t attr(int column, int r) const { return screen.cell(column, r).attribute; }
};

// The transcript a batch run writes, kept as text.
class TranscriptCapture : public platform::TranscriptWriter {
 public:
  TranscriptCapture() = default;
  // As written on a terminal or a console window `columns` wide, too narrow for the screen.
  explicit TranscriptCapture(int columns)
      : TranscriptWriter(platform::TranscriptOf::kConsole, columns) {}
  std::string text;

 private:
  void emit(std::string_view bytes) override { text += bytes; }
};

// A test in its own temporary current directory, removed afterwards.
class ScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the program with these arguments and the file fault planned (none by default).
  RunResult run(std::vector<std::string> arguments = {}, FileFault fault = {});

  std::filesystem::path dir;
  ScriptedKeyboard keyboard;
  ScenarioClock clock;
  platform::ConsoleSink* sink = nullptr;
  // A break is asked for before the run starts.
  bool breakBeforeRun = false;
  // False for a run whose output is no terminal: it makes none of its screen waits.
  bool screenWaits = true;

 private:
  std::filesystem::path previous_;
};

}  // namespace postsift::testing
