// Whole scans of a generated board with the waits recorded instead of slept: headers and text
// lines per second, and the peak memory of the scan itself; with --whole-words too.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "board_plan/board_plan.h"
#include "journal/keep_log.h"
#include "platform/core/break_flag.h"
#include "platform/host/run_process.h"
#include "run/run_driver.h"
#include "support/quiet_platform.h"

namespace {

namespace fs = std::filesystem;
using namespace postsift;

using testing::NoKeys;
using testing::NoWaitClock;

constexpr int kLinesPerMessage = 4;

// A board of one base whose messages all reach their text and match nothing.
fs::path makeBoard(int headers) {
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
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}
void resetPeakResident() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_Scan(benchmark::State& state) {
  const int headers = static_cast<int>(state.range(0));
  const bool wholeWords = state.range(1) != 0;
  const fs::path root = makeBoard(headers);
  const fs::path previous = fs::current_path();
  fs::current_path(root);
  NoWaitClock clock;
  NoKeys keys;
  resetPeakResident();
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

// A batch dry run over 100,000 headers of which 5 % are hits, with a KEEP.LOG of 100,000 lines
// that names the base (half the hits among them) or without one: the cost of the look-ups.
constexpr int kKeepHeaders = 100'000;
constexpr int kKeepLines = 100'000;

platform::ProcessEnvironment batchRun(std::vector<std::string> arguments, NoWaitClock& clock,
                                      NoKeys& keys) {
  platform::ProcessEnvironment environment;
  environment.arguments = std::move(arguments);
  environment.clock = &clock;
  environment.keyboard = &keys;
  return environment;
}

// The board, and the two folders a run is made in: one with KEEP.LOG, one without.
fs::path makeKeepBoard() {
  const fs::path root = fs::temp_directory_path() / "postsift-bench-keep";
  if (fs::exists(root / "with" / "KEEP.LOG")) return root;
  fs::remove_all(root);
  testing::BasePlan base{.name = "Keeps", .fileName = "KEEPS"};
  for (int i = 0; i < kKeepHeaders; ++i) {
    const bool hit = i % 20 == 0;
    base.messages.push_back(
        testing::message("Sender " + std::to_string(i), "All",
                         (hit ? "Cheap casino " : "Subject ") + std::to_string(i),
                         {"A line of ordinary message text.",
                          "Another one, somewhat longer than the first.", "", "Bye."}));
  }
  testing::writeBoard(root, testing::BoardPlan{.bases = {base}});
  for (const char* folder : {"with", "without"}) {
    fs::create_directories(root / folder);
    testing::writeConfiguration(root / folder / "postsift.cfg",
                                {.boardDirectory = testing::directoryOf(root),
                                 .fieldMode = "BOTH",
                                 .actionMode = "AUTO",
                                 .users = {"NOBODY"},
                                 .words = {"CASINO"}});
  }
  // Half the hits kept by --keep from a dry run's list, then lines of messages not there.
  const fs::path previous = fs::current_path();
  fs::current_path(root / "with");
  NoWaitClock clock;
  NoKeys keys;
  platform::ProcessEnvironment listing = batchRun({"--dry-run", "--hits", "hits.txt"}, clock, keys);
  (void)platform::runProcess(listing, runProgram);
  std::ifstream hits("hits.txt", std::ios::binary);
  std::ofstream half("half.txt", std::ios::binary);
  int taken = 0;
  for (std::string line; std::getline(hits, line); ++taken)
    if (taken % 2 == 0) half << line << "\n";
  half.close();
  platform::ProcessEnvironment keeping = batchRun({"--keep", "half.txt"}, clock, keys);
  (void)platform::runProcess(keeping, runProgram);
  std::ifstream keepLog("KEEP.LOG", std::ios::binary);
  std::string first;
  std::getline(keepLog, first);
  keepLog.close();
  first.pop_back();  // its CR
  const std::optional<KeepLine> model = parseKeepLine(first, nullptr);
  std::ofstream more("KEEP.LOG", std::ios::binary | std::ios::app);
  for (int i = taken / 2; i < kKeepLines && model; ++i) {
    KeptMessage m = model->message;
    m.subject = "Cheap casino, gone " + std::to_string(i);
    DeletionEntry e = model->entry;
    e.run.resize(e.run.size() - kKeepMark.size());
    more << formatKeepLine(e, m);
  }
  fs::current_path(previous);
  return root;
}

void BM_KeepList(benchmark::State& state) {
  const bool withKeepList = state.range(0) != 0;
  const fs::path root = makeKeepBoard();
  const fs::path previous = fs::current_path();
  fs::current_path(root / (withKeepList ? "with" : "without"));
  NoWaitClock clock;
  NoKeys keys;
  for (auto _ : state) {
    platform::ProcessEnvironment environment = batchRun({"--dry-run"}, clock, keys);
    platform::clearBreak();
    if (platform::runProcess(environment, runProgram) != 0) state.SkipWithError("run failed");
  }
  state.counters["headers/s"] = benchmark::Counter(
      static_cast<double>(kKeepHeaders) * state.iterations(), benchmark::Counter::kIsRate);
  fs::current_path(previous);
}
// The argument: with a KEEP.LOG of 100,000 lines (1) or without one (0).
BENCHMARK(BM_KeepList)->ArgNames({"keep_log"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
