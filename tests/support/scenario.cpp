#include "support/scenario.h"

#include <random>

#include "platform/core/break_flag.h"
#include "run/run_driver.h"

namespace postsift::testing {

namespace fs = std::filesystem;

int ScriptedKeyboard::readKey() {
  screensAtKeys.push_back(currentEnvironmentScreen());
  if (beforeKey) beforeKey();
  if (keys.empty()) return platform::kEndOfInput;
  int key = keys.front();
  keys.pop_front();
  return key;
}

void ScriptedKeyboard::dropTypedAhead() {
  if (!onTerminal) return;
  dropped.insert(dropped.end(), keys.begin(), keys.end());
  keys.clear();
}

ScenarioClock::ScenarioClock() {
  date = {3, 7, 1999};
  hour = 3;
  minute = 0;
  second = 12;
}

void ScenarioClock::wait(unsigned milliseconds) {
  if (milliseconds == 1500) screensAtDeletions.push_back(currentEnvironmentScreen());
  RecordingClock::wait(milliseconds);
}

std::int64_t ScenarioClock::steadyMilliseconds() {
  stepped_ += steadyStep;
  return RecordingClock::steadyMilliseconds() + stepped_;
}

void ScenarioTest::SetUp() {
  previous_ = fs::current_path();
  // A name nobody else has: create_directory fails on one that exists.
  std::random_device random;
  do {
    dir = fs::temp_directory_path() / ("postsift-test-" + std::to_string(random()));
  } while (!fs::create_directory(dir));
  fs::current_path(dir);
  planFileFault();
}

void ScenarioTest::TearDown() {
  planFileFault();  // a fault planned here fails nothing in the next test
  fs::current_path(previous_);
  std::error_code ignored;
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(dir, ignored);
}

RunResult ScenarioTest::run(std::vector<std::string> arguments, FileFault fault) {
  platform::ProcessEnvironment environment;
  environment.arguments = std::move(arguments);
  environment.keyboard = &keyboard;
  environment.clock = &clock;
  environment.sink = sink;
  environment.screenWaits = screenWaits;
  clock.waits.clear();
  clock.screensAtDeletions.clear();
  keyboard.screensAtKeys.clear();
  planFileFault(fault);
  RunResult result;
  // A break asked for by an earlier run is no break of this one; one asked for before this
  // run starts, as a host's signal handler may, is.
  platform::clearBreak();
  if (breakBeforeRun) platform::requestBreak();
  result.exitCode = platform::runProcess(environment, runProgram);
  result.screen = environment.screen;
  result.waits = clock.waits;
  result.filesOpenAtEnd = environment.filesOpenAtEnd;
  result.diagnostics = environment.diagnostics;
  result.standardOutput = environment.standardOutput;
  result.prompts = keyboard.screensAtKeys;
  result.deletionReports = clock.screensAtDeletions;
  return result;
}

}  // namespace postsift::testing
