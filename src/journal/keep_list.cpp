#include "journal/keep_list.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "bbs/board_files.h"
#include "bbs/text_check.h"
#include "journal/journal_lines.h"
#include "journal/journal_reader.h"

namespace postsift {

namespace {

// Sixteen bytes a line: a million lines take 16 MiB, and a look-up is a binary search.
struct Kept {
  std::uint64_t key = 0;
  std::uint64_t textCheck = 0;
  friend auto operator<=>(const Kept&, const Kept&) = default;
};

std::vector<Kept> kept;                                   // sorted
std::vector<std::uint64_t> baseKeys;                      // sorted, each once
std::set<std::pair<std::uint64_t, std::uint64_t>> added;  // by --keep in this run
platform::AppendFile keepLog;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Twenty-two TABs, four numbers, two checks of 24 bytes, a run of its mark alone, a host file
// and a base file of one byte each: the shortest line KEEP.LOG can hold.
constexpr std::uint64_t kShortestKeepLine = 22 + 4 + 2 * 24 + 5 + 1 + 1;

}  // namespace

void resetKeepList() {
  std::vector<Kept>().swap(kept);
  std::vector<std::uint64_t>().swap(baseKeys);
  added.clear();
}

void loadKeepList(KeepListProblem& problem) {
  resetKeepList();
  problem = {};
  JournalReader reader;
  const platform::FileStatus opened = reader.open(kKeepLogName, false, platform::LastLink::kRefuse);
  if (opened == platform::dosError::kFileNotFound && !opened.failure.caseTwins) return;
  platform::ioCheck(opened);
  // No line is shorter than its fields' separators and digits: room for all of them at once,
  // taken from the system only as it is filled.
  kept.reserve(static_cast<std::size_t>(reader.size() / kShortestKeepLine) + 1);
  JournalLine line;
  KeepLine k;  // its strings' room serves every line
  std::string why;
  while (nextLine(reader, line)) {
    if (line.number == 1 && line.text.starts_with(kByteOrderMark))
      line.text.erase(0, kByteOrderMark.size());
    if (line.text.find_first_not_of(" \t") == std::string::npos && !line.tooLong) continue;
    const bool understood = !line.tooLong && parseKeepLineInto(line.text, k, &why);
    if (line.tooLong) why = "longer than " + std::to_string(kLongestJournalLine) + " bytes";
    if (!understood) {
      if (problem.count++ == 0) {
        problem.line = line.number;
        problem.why = std::move(why);
      }
      continue;
    }
    kept.push_back({keptKey(k.message), k.message.textCheck});
    baseKeys.push_back(baseKey(k.message.baseFileName));
    // The names of few bases, over and over: kept short as it grows.
    if (baseKeys.size() >= 4096) {
      std::sort(baseKeys.begin(), baseKeys.end());
      baseKeys.erase(std::unique(baseKeys.begin(), baseKeys.end()), baseKeys.end());
    }
  }
  reader.close();
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  std::sort(baseKeys.begin(), baseKeys.end());
  baseKeys.erase(std::unique(baseKeys.begin(), baseKeys.end()), baseKeys.end());
  baseKeys.shrink_to_fit();
}

bool keepListInUse() {
  return !kept.empty();
}

std::size_t keepListBytes() {
  return kept.capacity() * sizeof(Kept) + baseKeys.capacity() * sizeof(std::uint64_t);
}

bool keepListNamesBase(std::string_view baseFileName) {
  return std::binary_search(baseKeys.begin(), baseKeys.end(), baseKey(baseFileName));
}

bool keepListMayHold(std::uint64_t key) {
  const auto at = std::lower_bound(kept.begin(), kept.end(), Kept{key, 0});
  return at != kept.end() && at->key == key;
}

bool keepListHolds(std::uint64_t key, std::uint64_t textCheck) {
  return std::binary_search(kept.begin(), kept.end(), Kept{key, textCheck}) ||
         added.contains({key, textCheck});
}

void holdInKeepList(std::uint64_t key, std::uint64_t textCheck) {
  added.insert({key, textCheck});
}

platform::FileStatus readKeptMessage(const BoardHeader& board, const HeaderBytes& record,
                                     KeptMessage& message) {
  MessageHeader header;
  header.raw = record;
  decodeHeader(header);
  message = keptMessageOf(board.fileName, header);
  return readTextCheck({baseFilePath(board.fileName, ".dat"), TextOrigin::kCp437},
                       header.textPointer, header.textSize, message.textCheck);
}

void openKeepLog() {
  platform::ioCheck(keepLog.open(kKeepLogName));
}

platform::FileStatus keepLines(std::string_view lines) {
  return keepLog.append(lines);
}

void closeKeepLog() {
  if (keepLog.isOpen()) (void)keepLog.close();
}

}  // namespace postsift
