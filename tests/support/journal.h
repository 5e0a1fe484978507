// DELETED.LOG as a test reads it: every line parsed back, each one required to be whole.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "bbs/layout.h"
#include "bbs/records.h"
#include "board_plan/board_plan.h"
#include "journal/deletion_log.h"

namespace postsift::testing {

// The entries of `file` in order; none when it is missing. A line that is not one the run
// writes, or is not ended by CR LF, fails the test.
inline std::vector<DeletionEntry> journalEntries(
    const std::filesystem::path& file = kDeletionLogName) {
  std::vector<DeletionEntry> entries;
  if (!std::filesystem::exists(file)) return entries;
  const std::vector<std::uint8_t> bytes = readFile(file);
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    if (end == std::string_view::npos) {
      ADD_FAILURE() << "a line without its CR LF: " << text;
      break;
    }
    std::string problem;
    if (auto entry = parseDeletionLine(text.substr(0, end), &problem)) {
      entries.push_back(std::move(*entry));
    } else {
      ADD_FAILURE() << problem << ": " << text.substr(0, end);
    }
    text.remove_prefix(end + 2);
  }
  return entries;
}

// Each entry's header file name (the last part of its host path) and record index.
inline std::vector<std::pair<std::string, std::uint64_t>> journalPlaces(
    const std::filesystem::path& file = kDeletionLogName) {
  std::vector<std::pair<std::string, std::uint64_t>> places;
  for (const DeletionEntry& e : journalEntries(file)) {
    places.emplace_back(std::filesystem::path(e.hostPath).filename().string(), e.recordIndex);
  }
  return places;
}

// The line of `run` for message #2 of base #1 General, from SPAM to ALL about "deals", found as
// record 1 of `headers`, the header file that `hostPath` names: a line of a dry run's list when
// `run` is a dry run's, else one of DELETED.LOG.
inline std::string spamDealsLine(const std::string& run, const std::filesystem::path& hostPath,
                                 std::span<const std::uint8_t> headers) {
  namespace h = layout::header;
  DeletionEntry e;
  e.run = run;
  e.deletedAt = run.substr(0, 19);
  e.baseNumber = 1;
  e.baseName = "General";
  e.messageNumber = 2;
  e.from = "SPAM";
  e.to = "ALL";
  e.subject = "deals";
  e.why = "\"SPAM\" in From Field";
  e.boardPath = "GENERAL.hdr";
  e.hostPath = hostPath.string();
  e.recordIndex = 1;
  e.check = recordCheck(headers.subspan(h::kSize, h::kSize));
  return formatDeletionLine(e);
}

}  // namespace postsift::testing
