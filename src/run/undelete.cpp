#include "run/undelete.h"

#include <array>
#include <optional>
#include <vector>

#include "bbs/deletion_log.h"
#include "bbs/layout.h"
#include "exit/error_texts.h"
#include "platform/file_failure.h"
#include "platform/files.h"
#include "text/diagnostic_line.h"

namespace postsift {

namespace {

// Read and write, others may read and write: the board may be running.
constexpr std::uint8_t kShareDenyNoneReadWrite = 66;

struct JournalLine {
  long number = 0;  // from 1, as an editor counts them
  std::optional<DeletionEntry> entry;
  std::string problem;  // why it is not understood
};

enum class Outcome { kRestored, kWouldRestore, kNotDeleted, kLeftAlone };

struct Result {
  Outcome outcome;
  std::string text;
};

std::string reasonOf(const platform::FileStatus& status) {
  return status.failure.reason;
}

Result restore(const DeletionEntry& e, bool dryRun) {
  platform::DataFile header;
  const platform::FileStatus opened =
      header.open(e.hostPath, layout::header::kSize,
                  dryRun ? platform::FileAccess::kReadOnly : platform::FileAccess::kOpenMode);
  if (opened) return {Outcome::kLeftAlone, "cannot open (" + reasonOf(opened) + ")"};
  // Before the write, a return only closes the file: nothing was written that a failed close
  // could lose.
  struct Closer {
    platform::DataFile& file;
    ~Closer() {
      if (file.isOpen()) (void)file.close();
    }
  } closer{header};
  std::uint64_t records = 0;
  if (const platform::FileStatus sized = header.size(records))
    return {Outcome::kLeftAlone, "cannot read (" + reasonOf(sized) + ")"};
  if (e.recordIndex >= records)
    return {Outcome::kLeftAlone, "record gone (the file is shorter), left alone"};
  std::array<std::uint8_t, layout::header::kSize> record{};
  const std::uint64_t at = e.recordIndex * layout::header::kSize;
  if (const platform::FileStatus read = header.readAt(at, record.data(), record.size()))
    return {Outcome::kLeftAlone, "cannot read (" + reasonOf(read) + ")"};
  if (recordCheck(record) != e.check)
    return {Outcome::kLeftAlone, "changed since it was deleted (packed or edited), left alone"};
  std::uint8_t status = record[layout::header::kStatusOffset];
  if ((status & layout::header::kDeletedBit) == 0)
    return {Outcome::kNotDeleted, "already not deleted"};
  if (dryRun) return {Outcome::kWouldRestore, "would be restored"};
  // Only the deleted bit: the rest of the status byte stays as the board left it.
  status = static_cast<std::uint8_t>(status & ~layout::header::kDeletedBit);
  if (const platform::FileStatus written =
          header.writeAt(at + layout::header::kStatusOffset, &status, 1))
    return {Outcome::kLeftAlone, "write failed (" + reasonOf(written) + ")"};
  // A close that fails after the write may be the write's own failure, told late (a network
  // disk): the bit may not be on the disk.
  if (const platform::FileStatus closed = header.close())
    return {Outcome::kLeftAlone, "write failed (" + reasonOf(closed) + ")"};
  return {Outcome::kRestored, "restored"};
}

// What a person reads of the line: where the message was and what it was.
std::string described(const DeletionEntry& e) {
  return "base #" + std::to_string(e.baseNumber) + " " + escapeField(e.baseName) + " message #" +
         std::to_string(e.messageNumber) + " (From " + escapeField(e.from) + ", Subject \"" +
         escapeField(e.subject) + "\")";
}

platform::EarlyEnd failedRead(const platform::FileStatus& status) {
  return {status.code,
          "",
          {DiagnosticLine("postsift: ").add(platform::describeFileFailure(status.failure))}};
}

}  // namespace

platform::EarlyEnd runUndelete(const std::string& journal, bool dryRun) {
  const bool latestOnly = journal.empty();
  const std::string path = latestOnly ? std::string(kDeletionLogName) : journal;
  // The path as the command line gave it: host text, shown safe for a terminal.
  const std::string shownPath = safeText(TextOrigin::kHost, path);

  platform::TextFile file;
  if (const platform::FileStatus opened = file.openRead(path)) return failedRead(opened);
  std::vector<JournalLine> lines;
  for (long number = 1;; ++number) {
    std::string text;
    bool ended = false;
    if (const platform::FileStatus read = file.readLine(text, kLongestJournalLine + 1, &ended)) {
      (void)file.close();
      return failedRead(read);
    }
    if (ended) break;
    if (number == 1) {
      if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
        (void)file.close();
        return {kExitIncomplete,
                "",
                {DiagnosticLine("postsift: ")
                     .host(path)
                     .program(" is UTF-16 text; nothing was restored. Save it as UTF-8 and run "
                              "again.")}};
      }
      if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    }
    if (text.empty()) continue;  // blank lines stand for nothing
    JournalLine line;
    line.number = number;
    if (text.size() > kLongestJournalLine) {
      line.problem = "longer than " + std::to_string(kLongestJournalLine) + " bytes";
    } else {
      line.entry = parseDeletionLine(text, &line.problem);
    }
    lines.push_back(std::move(line));
  }
  (void)file.close();

  // The latest run: that of the last line understood, from its first line on. A line not
  // understood in that stretch may be one of its own, so it is told.
  std::size_t first = 0;
  std::string latestRun;
  if (latestOnly) {
    for (std::size_t i = lines.size(); i-- > 0;) {
      if (lines[i].entry) {
        latestRun = lines[i].entry->run;
        break;
      }
    }
    first = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].entry && lines[i].entry->run == latestRun) {
        first = i;
        break;
      }
    }
  }

  const std::uint8_t savedMode = platform::fileOpenMode;
  platform::fileOpenMode = kShareDenyNoneReadWrite;
  std::string out;
  long considered = 0, restored = 0, notDeleted = 0, leftAlone = 0;
  for (std::size_t i = first; i < lines.size(); ++i) {
    const JournalLine& line = lines[i];
    if (latestOnly && line.entry && line.entry->run != latestRun) continue;
    ++considered;
    out += shownPath + " line " + std::to_string(line.number) + ": ";
    if (!line.entry) {
      ++leftAlone;
      out += "line not understood (" + line.problem + ")\n";
      continue;
    }
    const Result result = restore(*line.entry, dryRun);
    out += described(*line.entry) + ": " + result.text + "\n";
    switch (result.outcome) {
      case Outcome::kRestored:
      case Outcome::kWouldRestore:
        ++restored;
        break;
      case Outcome::kNotDeleted:
        ++notDeleted;
        break;
      case Outcome::kLeftAlone:
        ++leftAlone;
        break;
    }
  }
  platform::fileOpenMode = savedMode;

  if (considered == 0) {
    return {0, shownPath + " lists no deletion; nothing to restore.\n", {}};
  }
  out += "Undelete" + std::string(dryRun ? " (dry run)" : "") + ": " + std::to_string(considered) +
         (considered == 1 ? " line, " : " lines, ") + std::to_string(restored) +
         (dryRun ? " would be restored, " : " restored, ") + std::to_string(notDeleted) +
         " already not deleted, " + std::to_string(leftAlone) + " not restored" +
         (dryRun ? "; nothing was changed.\n" : ".\n");
  out +=
      "The users and words that deleted them will delete them again on the next run unless "
      "the configuration changes.\n";
  return {leftAlone == 0 ? 0 : kExitIncomplete, out, {}};
}

}  // namespace postsift
