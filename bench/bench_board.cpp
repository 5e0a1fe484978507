// Writes a generated board for the benchmark and its configuration (AUTO mode):
//
//   postsift_bench_board FOLDER HEADERS BASES [MATCHES [SKIPPED_BASES]]
//
// HEADERS are spread over BASES searched bases. Two headers in three are deleted already; the
// third reach their text, four lines that match no listed word. MATCHES of those are from a
// listed user instead and get deleted. SKIPPED_BASES (at most 3) more bases stand on the skip
// list. Prints what a scan of it must do, as name=value lines.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "board_plan/board_plan.h"

namespace fs = std::filesystem;
using namespace postsift::testing;

namespace {

std::vector<std::string> textOf(long serial) {
  const std::string n = std::to_string(serial);
  return {"Hello all, this is message " + n + " of the benchmark board.",
          "A second line that runs a good deal longer than the first one does, " + n, "",
          "Regards, sender " + n};
}

MessagePlan benchMessage(long serial, bool deleted, bool matched) {
  const std::string n = std::to_string(serial);
  MessagePlan m =
      message(matched ? "Bench Spammer" : "Sender " + n, "All", "Subject " + n, textOf(serial));
  if (deleted) m.status = 0x01;
  // The text size is the board's own count (length + 1 per line, the plan's default). The
  // last line is far longer than one byte, so a scan counting up to one more per line still
  // reads every line and no more.
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 6) {
    std::cerr << "usage: postsift_bench_board FOLDER HEADERS BASES [MATCHES [SKIPPED_BASES]]\n";
    return 2;
  }
  const fs::path folder = fs::absolute(argv[1]);
  const long headers = std::atol(argv[2]);
  const long bases = std::atol(argv[3]);
  const long matches = argc > 4 ? std::atol(argv[4]) : 0;
  const long skipped = argc > 5 ? std::atol(argv[5]) : 0;
  const long live = (headers + 2) / 3;
  if (headers < 0 || bases < 1 || matches < 0 || matches > live || skipped < 0 || skipped > 3) {
    std::cerr << "postsift_bench_board: counts out of range\n";
    return 2;
  }

  BoardPlan board;
  std::vector<std::string> skipNames;
  std::string baseFiles;
  long serial = 0;
  long liveSeen = 0;
  long matched = 0;
  for (long b = 0; b < bases; ++b) {
    BasePlan base{.name = "Bench base " + std::to_string(b + 1),
                  .fileName = "BENCH" + std::to_string(b + 1)};
    const long count = headers / bases + (b < headers % bases ? 1 : 0);
    for (long i = 0; i < count; ++i, ++serial) {
      const bool deleted = serial % 3 != 0;
      bool isMatch = false;
      if (!deleted) {
        // The matches spread evenly over the live messages.
        isMatch = matched < matches && (liveSeen * matches) / live >= matched;
        if (isMatch) ++matched;
        ++liveSeen;
      }
      base.messages.push_back(benchMessage(serial, deleted, isMatch));
    }
    baseFiles += (baseFiles.empty() ? "" : ",") + base.fileName;
    board.bases.push_back(std::move(base));
    if (static_cast<long>(skipNames.size()) < skipped) {
      BasePlan skip{.name = "Skipped base", .fileName = "SKIP" + std::to_string(b + 1)};
      for (int i = 0; i < 10; ++i) skip.messages.push_back(benchMessage(i, false, true));
      skipNames.push_back(skip.fileName);
      board.bases.push_back(std::move(skip));
    }
  }
  // More skipped bases than searched ones go at the end.
  while (static_cast<long>(skipNames.size()) < skipped) {
    BasePlan skip{.name = "Skipped base",
                  .fileName = "SKIPX" + std::to_string(skipNames.size() + 1)};
    skipNames.push_back(skip.fileName);
    board.bases.push_back(std::move(skip));
  }

  fs::remove_all(folder);
  fs::create_directories(folder);
  writeBoard(folder / "board", board);
  writeConfiguration(folder / "postsift.cfg", {.boardDirectory = directoryOf(folder / "board"),
                                               .fieldMode = "BOTH",
                                               .actionMode = "AUTO",
                                               .users = {"Bench Spammer"},
                                               .words = {"NEVERMORE", "ZYZZYVA"},
                                               .skips = skipNames});

  const long mandated = 2000 + 10 * headers + 1500 * matched + 1000 * skipped;
  std::cout << "headers=" << headers << "\nlive=" << live << "\nmatches=" << matched
            << "\nskipped_bases=" << skipped
            << "\nmessage_directory=" << (folder / "board" / "msgs").string()
            << "/\nbase_files=" << baseFiles << "\nmandated_ms=" << mandated << "\n";
  return 0;
}
