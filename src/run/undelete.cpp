#include "run/undelete.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "bbs/board_files.h"
#include "bbs/deletion_log.h"
#include "bbs/header_file.h"
#include "bbs/journal_reader.h"
#include "bbs/layout.h"
#include "exit/error_texts.h"
#include "platform/console/console.h"
#include "platform/core/break_flag.h"
#include "platform/core/run_end.h"
#include "platform/files/device_names.h"
#include "platform/files/files.h"
#include "platform/host/run_process.h"
#include "run/command_options.h"
#include "run/configuration.h"
#include "text/diagnostic_line.h"

namespace postsift {

namespace {

// Read and write, others may read and write: the board may be running.
constexpr std::uint8_t kShareDenyNoneReadWrite = 66;

enum class Outcome { kRestored, kWouldRestore, kNotDeleted, kLeftAlone };

struct Result {
  Outcome outcome;
  std::string text;
  // A file operation failed: a break that came meanwhile may be what failed it.
  bool fileFailure = false;
};

// What the undelete did so far, for its totals however it ends.
struct Totals {
  bool dryRun = false;
  bool began = false;     // the journal's lines are being gone through
  bool finished = false;  // to the last one
  long considered = 0, restored = 0, notDeleted = 0, leftAlone = 0;
};
Totals totals;
platform::ExitProcedure previousExitProcedure = nullptr;

// A header file of the board, as a scan finds it: its path as the board gives it, and the file
// that path named when the undelete began.
struct BoardHeader {
  std::string path;  // code page 437, as the board stores it
  platform::FileIdentity identity;
};
std::vector<BoardHeader> boardHeaders;

const Result kNotABoardHeader{Outcome::kLeftAlone, "not a header file of this board, left alone"};

// `path`'s file, when it is a regular file: the undelete acts on no other.
void addBoardHeader(const std::string& path) {
  // Names that a scan never opens: a zero byte, a device on Windows.
  if (platform::holdsZeroByte(path) || !platform::windowsDeviceOf(path).empty()) return;
  platform::DataFile file;
  platform::FileIdentity identity;
  if (file.open({path, TextOrigin::kCp437}, layout::header::kSize, platform::FileAccess::kReadOnly,
                platform::FileKinds::kRegularOnly) ||
      file.identity(identity))
    return;
  (void)file.close();
  boardHeaders.push_back({path, identity});
}

// The header file of each base (skipped or not) and of the private mail base, read as a scan
// reads the board.
void findBoardHeaders() {
  loadConfiguration();
  loadSystemRecord();
  if (commandOptions.privateMail) loadPrivateMailBase();
  checkSkipList();
  boardHeaders.clear();
  const std::string& directory = boardState.messageDirectory.str();
  for (const std::string& fileName : readBaseFileNames())
    addBoardHeader(directory + fileName + ".hdr");
  // A run that searched private mail journalled its deletions there: the private base is the
  // board's own wherever MEMAIL.DAT is.
  if (!boardState.privateMail) {
    platform::FileIdentity there;
    if (!platform::identifyPath({boardState.dataDirectory.str() + "memail.dat", TextOrigin::kCp437},
                                there))
      loadPrivateMailBase();
  }
  if (boardState.privateMail)
    addBoardHeader(directory + boardState.privateMail->fileName.str() + ".hdr");
}

// The board's header file that `identity` is, if any.
const BoardHeader* boardHeaderOf(const platform::FileIdentity& identity) {
  const auto found = std::find_if(boardHeaders.begin(), boardHeaders.end(),
                                  [&](const BoardHeader& h) { return h.identity == identity; });
  return found == boardHeaders.end() ? nullptr : &*found;
}

Result failure(std::string_view what, const platform::FileStatus& status) {
  return {Outcome::kLeftAlone, std::string(what) + " (" + status.failure.reason + ")", true};
}

Result restore(const DeletionEntry& e, bool dryRun) {
  // Acted on only where the line names one of the board's header files, however it reaches it
  // (a link, "..", another letter case); a Windows device is never looked at. What is opened
  // and written is the board's own path to it, never the line's.
  if (!platform::windowsDeviceOf(e.hostPath).empty()) return kNotABoardHeader;
  platform::FileIdentity named;
  if (const platform::FileStatus found = platform::identifyPath(e.hostPath, named))
    return failure("cannot open", found);
  const BoardHeader* board = boardHeaderOf(named);
  if (board == nullptr) return kNotABoardHeader;
  HeaderFile header;
  if (const platform::FileStatus opened =
          header.open({board->path, TextOrigin::kCp437},
                      dryRun ? platform::FileAccess::kReadOnly : platform::FileAccess::kOpenMode))
    return failure("cannot open", opened);
  // Before the write, a return only closes the file: nothing was written that a failed close
  // could lose.
  struct Closer {
    HeaderFile& file;
    ~Closer() {
      if (file.isOpen()) (void)file.close();
    }
  } closer{header};
  StatusChange change = StatusChange::kAlreadyThat;
  if (const platform::FileStatus changed =
          header.clearDeleted(e.recordIndex, e.check, dryRun, change)) {
    // After the write, the bit may be clear on the disk, but nothing confirms it.
    if (change == StatusChange::kChanged) return failure("written, not confirmed", changed);
    return failure(changed.failure.operation == platform::FileOperation::kWrite ? "write failed"
                                                                                : "cannot read",
                   changed);
  }
  switch (change) {
    case StatusChange::kAlreadyThat:
      return {Outcome::kNotDeleted, "already not deleted"};
    case StatusChange::kRecordDiffers:
      return {Outcome::kLeftAlone, "changed since it was deleted (packed or edited), left alone"};
    case StatusChange::kFileShorter:
      return {Outcome::kLeftAlone, "record gone (the file is shorter), left alone"};
    case StatusChange::kFileReplaced:
      return {Outcome::kLeftAlone, "header file replaced meanwhile, left alone"};
    case StatusChange::kCheckedOnly:
      return {Outcome::kWouldRestore, "would be restored"};
    case StatusChange::kChanged:
      break;
  }
  // A close that fails after the write may be the write's own failure, told late (a network
  // disk): the bit may not be on the disk.
  if (const platform::FileStatus closed = header.close()) return failure("write failed", closed);
  return {Outcome::kRestored, "restored"};
}

// What a person reads of the line: where the message was and what it was.
std::string described(const DeletionEntry& e) {
  return "base #" + std::to_string(e.baseNumber) + " " + escapeField(e.baseName) + " message #" +
         std::to_string(e.messageNumber) + " (From " + escapeField(e.from) + ", Subject \"" +
         escapeField(e.subject) + "\")";
}

std::string totalsLine(bool soFar) {
  const Totals& t = totals;
  return "Undelete" + std::string(t.dryRun ? " (dry run)" : "") + (soFar ? " so far: " : ": ") +
         std::to_string(t.considered) + (t.considered == 1 ? " line, " : " lines, ") +
         std::to_string(t.restored) + (t.dryRun ? " would be restored, " : " restored, ") +
         std::to_string(t.notDeleted) + " already not deleted, " + std::to_string(t.leftAlone) +
         " not restored" + (t.dryRun ? "; nothing was changed.\n" : ".\n");
}

constexpr const char* kReminder =
    "The users and words that deleted them will delete them again on the next run unless the "
    "configuration changes.\n";

// At every end: an undelete that went through part of the journal (a break, a read that
// failed) says what it did so far. It writes no ERRORS.LOG entry: its output says what was
// left.
void endOfUndelete() {
  if (totals.began && !totals.finished)
    platform::writeOutputLines(totalsLine(true) + (totals.considered > 0 ? kReminder : ""));
  platform::exitProcedure = previousExitProcedure;
}

// A journal line as read: blank, understood, or not understood and why.
struct Reading {
  bool blank = false;
  std::optional<DeletionEntry> entry;
  std::string problem;
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

Reading understood(JournalLine& line) {
  Reading r;
  if (line.number == 1 && line.text.starts_with(kByteOrderMark))
    line.text.erase(0, kByteOrderMark.size());
  if (line.tooLong) {
    r.problem = "longer than " + std::to_string(kLongestJournalLine) + " bytes";
    return r;
  }
  // A line of blanks stands for nothing, as an empty one.
  r.blank = line.text.find_first_not_of(" \t") == std::string::npos;
  if (!r.blank) r.entry = parseDeletionLine(line.text, &r.problem);
  return r;
}

// The next line of `journal`; false at its end. A break ends the undelete here too, where a
// stretch of lines gives no output (the look for the latest run, other runs' lines).
bool nextLine(JournalReader& journal, JournalLine& line) {
  platform::checkBreak();
  bool ended = false;
  platform::ioCheck(journal.next(line, ended));
  return !ended;
}

// A journal saved as UTF-16 is refused before anything is done: none of its lines would be
// understood.
void refuseUtf16(JournalReader& journal, const std::string& path) {
  JournalLine first;
  if (nextLine(journal, first) &&
      (first.text.starts_with("\xFF\xFE") || first.text.starts_with("\xFE\xFF"))) {
    platform::reportDiagnostic(
        DiagnosticLine("postsift: ")
            .host(path)
            .program(" is UTF-16 text; nothing was restored. Save it as UTF-8 and run again."));
    platform::haltProcess(kExitIncomplete);
  }
  journal.restart();
}

}  // namespace

void runUndelete() {
  totals = {};
  totals.dryRun = commandOptions.dryRun;
  platform::savedOpenMode = platform::fileOpenMode;
  platform::fileOpenMode = kShareDenyNoneReadWrite;
  previousExitProcedure = platform::exitProcedure;
  platform::exitProcedure = &endOfUndelete;
  findBoardHeaders();

  const bool latestOnly = commandOptions.journalPath.empty();
  const std::string path = latestOnly ? std::string(kDeletionLogName) : commandOptions.journalPath;
  // The path as the command line gave it: host text, shown safe for a terminal.
  const std::string shownPath = safeText(TextOrigin::kHost, path);
  JournalReader journal;
  // DELETED.LOG is read twice; a journal of one's own may come from a pipe.
  platform::ioCheck(journal.open(path, !latestOnly));
  refuseUtf16(journal, path);
  totals.began = true;

  // The latest run: that of the last line understood. Its lines are taken from its first one
  // to the end; a line not understood in that stretch may be one of its own, so it is told.
  std::string latestRun;
  JournalLine line;
  if (latestOnly) {
    while (nextLine(journal, line)) {
      if (const Reading r = understood(line); r.entry) latestRun = r.entry->run;
    }
    journal.restart();
  }

  bool inStretch = !latestOnly;
  while (nextLine(journal, line)) {
    const Reading r = understood(line);
    if (r.blank) continue;
    if (latestOnly) {
      const bool ofLatest = r.entry && r.entry->run == latestRun;
      if (!inStretch && !ofLatest) continue;
      inStretch = true;
      // A run beside it (another one in this directory, started meanwhile) is not this one.
      if (r.entry && !ofLatest) continue;
    }
    const std::string where = shownPath + " line " + std::to_string(line.number) + ": ";
    if (!r.entry) {
      ++totals.considered;
      ++totals.leftAlone;
      platform::writeOutputLines(where + "line not understood (" + r.problem + ")\n");
      continue;
    }
    const Result result = restore(*r.entry, totals.dryRun);
    // A failure that a break brought about is the break's: it ends the run, and says nothing.
    if (result.fileFailure) platform::checkBreak();
    ++totals.considered;
    switch (result.outcome) {
      case Outcome::kRestored:
      case Outcome::kWouldRestore:
        ++totals.restored;
        break;
      case Outcome::kNotDeleted:
        ++totals.notDeleted;
        break;
      case Outcome::kLeftAlone:
        ++totals.leftAlone;
        break;
    }
    platform::writeOutputLines(where + described(*r.entry) + ": " + result.text + "\n");
  }
  totals.finished = true;
  journal.close();
  platform::fileOpenMode = platform::savedOpenMode;

  if (totals.considered == 0) {
    platform::writeOutputLines(shownPath + " lists no deletion; nothing to restore.\n");
    platform::haltProcess(0);
  }
  platform::writeOutputLines(totalsLine(false) + kReminder);
  platform::haltProcess(totals.leftAlone == 0 ? 0 : kExitIncomplete);
}

}  // namespace postsift
