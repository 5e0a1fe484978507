// Whole scans of a generated board with the waits recorded instead of slept: headers and text
// lines per second, and the peak memory of the scan itself; with --whole-words too.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "board_plan/board_plan.h"
#include "platform/core/break_flag.h"
#include "platform/host/run_process.h"
#include "run/run_driver.h"
#include "support/quiet_platform.h"

namespace {

namespace fs = std::filesystem;
using namespace postsift;

using testing::NoKeys;
using testing::NoWaitClock;

// Must equal the number of text strings given to each message in makeBoard, the blank one
// included; lines/s is computed from it.
constexpr int kLinesPerMessage = 4;

// A board of one base whose messages all reach their text and match nothing.
fs::path makeBoard(int headers) {
  // The header count is part of the name, so the two 200'000 runs share one board. No message
  // matches, so AUTO has nothing to delete and the board can be scanned again and again.
  const fs::path root = fs::temp_directory_path() / ("postsift-bench-" + std::to_string(headers));
  if (fs::exists(root / "postsift.cfg")) return root;
  testing::BasePlan base{.name = "Bench", .fileName = "BENCH"};
  for (int i = 0; i < headers; ++i) {
    base.messages.push_back(
        testing::message("Sender " + std::to_string(i), "All", "Subject " + std::to_string(i),
                         {"A line of ordinary message text.",
                          "Another one, somewhat longer than the first.", "", "Bye."}));
  }
  testing::writeBoard(root, testing::BoardPlan{.bases = {base}});
  // Written last because its presence is what marks the board as complete: a build cut short
  // leaves no postsift.cfg and is done over on the next call.
  testing::writeConfiguration(root / "postsift.cfg", {.boardDirectory = testing::directoryOf(root),
                                                      .fieldMode = "BOTH",
                                                      .actionMode = "AUTO",
                                                      .users = {"NOBODY", "NO ONE"},
                                                      .words = {"NEVERMORE", "ZYZZYVA"}});
  return root;
}

// The peak resident memory since the last reset, in KiB (Linux).
long peakResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // Skips the six characters of "VmHWM:"; stol passes over the blanks before the number and
    // stops at the unit after it.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}
// Writing 5 to clear_refs sets the kernel's peak back to the present resident size. The temporary
// stream is flushed and closed at the end of the statement, before the peak is read again.
void resetPeakResident() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_Scan(benchmark::State& state) {
  const int headers = static_cast<int>(state.range(0));
  const bool wholeWords = state.range(1) != 0;
  const fs::path root = makeBoard(headers);
  const fs::path previous = fs::current_path();
  // The run is given postsift.cfg as a relative name, so the board's directory must be the current
  // one until the loop is over.
  fs::current_path(root);
  NoWaitClock clock;
  NoKeys keys;
  resetPeakResident();
  // Read right after the reset, so it is the resident size before the first scan, and the later
  // difference leaves out what building the board took.
  const long before = peakResidentKiB();
  for (auto _ : state) {
    platform::ProcessEnvironment environment;
    environment.arguments = {"postsift.cfg"};
    if (wholeWords) environment.arguments.push_back("--whole-words");
    environment.clock = &clock;
    environment.keyboard = &keys;
    platform::clearBreak();
    if (platform::runProcess(environment, runProgram) != 0) state.SkipWithError("run failed");
  }
  // Multiplied by the iterations because kIsRate divides the total by the time of the whole loop:
  // 20'000 headers in 10 iterations over 2 seconds give 100'000 a second.
  state.counters["headers/s"] = benchmark::Counter(
      static_cast<double>(headers) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(headers) * kLinesPerMessage * state.iterations(),
                         benchmark::Counter::kIsRate);
  state.counters["start_KiB"] = static_cast<double>(before);
  state.counters["peak_growth_KiB"] = static_cast<double>(peakResidentKiB() - before);
  fs::current_path(previous);
}
// The second argument: with --whole-words (1) or without (0).
BENCHMARK(BM_Scan)
    ->ArgNames({"headers", "whole_words"})
    ->Args({20'000, 0})
    ->Args({200'000, 0})
    ->Args({200'000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
