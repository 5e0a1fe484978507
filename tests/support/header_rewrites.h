// The ways a running board changes a base's header file while postsift shows its message 2
// (record 1) of 3: each changes one thing, and all but a change of the status byte make that
// record no longer the message shown.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "bbs/layout.h"
#include "board_plan/board_plan.h"

namespace postsift::testing {

using BoardWrites = std::vector<std::pair<std::size_t, std::uint8_t>>;

// The whole file read, changed and written again in place.
inline void rewriteFile(const std::filesystem::path& path, const BoardWrites& writes) {
  auto bytes = readFile(path);
  for (const auto& [offset, value] : writes) bytes.at(offset) = value;
  writeFile(path, bytes);
}

inline bool flipByte(const std::filesystem::path& headers, std::size_t offset) {
  rewriteFile(headers, {{offset, static_cast<std::uint8_t>(readFile(headers).at(offset) ^ 1)}});
  return true;
}

struct HeaderRewrite {
  const char* what;
  // False when the host does not allow it (Windows renames nothing over a file held open).
  std::function<bool(const std::filesystem::path& headers)> write;
  // How the base's passed-over line goes on after "its header file " (empty: the message is
  // still the one shown, and is deleted).
  std::string reason;
};

inline void PrintTo(const HeaderRewrite& r, std::ostream* out) {
  *out << r.what;
}

inline std::vector<HeaderRewrite> headerRewrites() {
  namespace fs = std::filesystem;
  namespace h = layout::header;
  constexpr std::size_t at = h::kSize;  // record 1
  const std::string changed = "changed during the search";
  const std::string shorter = "is shorter than when its search began";
  return {
      // The board's own status bit, set on the 0x40 it stored: deleted as 0x43.
      {"Status",
       [](const fs::path& p) {
         rewriteFile(p, {{at + h::kStatusOffset, 0x42}});
         return true;
       },
       ""},
      {"SenderName",
       [](const fs::path& p) {
         return flipByte(p, at + h::kFromNamesOffset + h::kNameSlotSize + 2);
       },
       changed},
      {"Subject", [](const fs::path& p) { return flipByte(p, at + h::kSubjectOffset + 1); },
       changed},
      {"TextPointer", [](const fs::path& p) { return flipByte(p, at + h::kTextPointerOffset); },
       changed},
      {"TextSize", [](const fs::path& p) { return flipByte(p, at + h::kTextSizeOffset); }, changed},
      {"UninterpretedByte", [](const fs::path& p) { return flipByte(p, at + 250); }, changed},
      // The board packs record 0 away: index 1 names message 3 now.
      {"FirstRecordPackedAway",
       [](const fs::path& p) {
         auto bytes = readFile(p);
         bytes.erase(bytes.begin(), bytes.begin() + h::kSize);
         writeFile(p, bytes);
         return true;
       },
       shorter},
      {"LastRecordCut",
       [](const fs::path& p) {
         fs::resize_file(p, 2 * h::kSize);
         return true;
       },
       shorter},
      // The same bytes in a new file, renamed over the old one.
      {"ReplacedByRename",
       [](const fs::path& p) {
         const fs::path fresh = p.parent_path() / "GENERAL.NEW";
         writeFile(fresh, readFile(p));
         std::error_code refused;
         fs::rename(fresh, p, refused);
         return !refused;
       },
       "was replaced during the search"},
  };
}

// The board the rewrites are made on: in base 1, message 2 (status 0x40) and message 3 are
// from "Spam", message 1 is not; base 2 holds one message from "Spam".
inline BoardPlan rewrittenBoard() {
  auto shown = message("Spam", "All", "subject", {"line"});
  shown.status = 0x40;
  return BoardPlan{.bases = {BasePlan{.name = "General",
                                      .fileName = "GENERAL",
                                      .messages = {message("Joe", "All", "before"), shown,
                                                   message("Spam", "Bob", "after")}},
                             BasePlan{.name = "Later",
                                      .fileName = "LATER",
                                      .messages = {message("Spam", "All", "later")}}}};
}

// The lines for standard error of a refused message 2.
inline std::vector<std::string> refusalDiagnostics(const std::string& reason) {
  return {"postsift: base #1 message #2 changed while it was shown; not deleted",
          "postsift: base #1 passed over: its header file " + reason + ", at message #2 of 3"};
}

}  // namespace postsift::testing
