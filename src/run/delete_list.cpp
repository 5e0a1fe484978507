#include "run/delete_list.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bbs/deletion_log.h"
#include "bbs/header_file.h"
#include "bbs/journal_reader.h"
#include "exit/error_texts.h"
#include "match/deletion_journal.h"
#include "platform/console/console.h"
#include "platform/core/break_flag.h"
#include "platform/core/run_end.h"
#include "platform/files/files.h"
#include "platform/host/run_process.h"
#include "run/board_headers.h"
#include "run/command_options.h"
#include "run/journal_lines.h"
#include "run/run_id.h"
#include "text/diagnostic_line.h"

namespace postsift {

namespace {

// The lines taken at once: their records looked at, their DELETED.LOG lines written in one
// append forced to disk once, then each deletion made with its own last look. Few enough that
// a break is heard within a second, many enough that the forced writes cost little a line.
constexpr std::size_t kGroupLines = 256;

enum class Outcome { kDeleted, kAlreadyDeleted, kNotDeleted };

// What the run did so far, for its totals however it ends.
struct Totals {
  bool dryRun = false;
  bool began = false;     // the list's lines are being gone through
  bool finished = false;  // to the last one
  long considered = 0, deleted = 0, alreadyDeleted = 0, notDeleted = 0;
};
Totals totals;
platform::ExitProcedure previousExitProcedure = nullptr;

// A line of the list, and what became of it.
struct Pending {
  long number = 0;
  std::optional<DeletionEntry> entry;  // when it is a line of a list of hits
  std::string shown;                   // what a person reads of a line understood
  std::size_t header = 0;              // in the group's header files
  bool toDelete = false;               // it passed its look: its journal line, then its bit
  Outcome outcome = Outcome::kNotDeleted;
  std::string text;
};

// A header file of the board that the group opened, by the board's own path.
struct OpenHeader {
  const BoardHeader* board = nullptr;
  std::unique_ptr<HeaderFile> file;
  platform::FileStatus opened;
  bool written = false;  // a bit was set in it
};

struct Group {
  std::vector<Pending> lines;
  std::vector<OpenHeader> headers;
};

void leftAlone(Pending& p, std::string text) {
  p.outcome = Outcome::kNotDeleted;
  p.text = std::move(text);
}

void failed(Pending& p, std::string_view what, const platform::FileStatus& status) {
  leftAlone(p, std::string(what) + " (" + status.failure.reason + ")");
}

// What a look at the record, or the change of its bit, found.
void decided(Pending& p, StatusChange found) {
  switch (found) {
    case StatusChange::kAlreadyThat:
      p.outcome = Outcome::kAlreadyDeleted;
      p.text = "already deleted";
      return;
    case StatusChange::kRecordDiffers:
    case StatusChange::kFileShorter:
    case StatusChange::kFileReplaced:
    case StatusChange::kLinkedOut:
      return leftAlone(p, leftAloneText(found, "listed"));
    case StatusChange::kCheckedOnly:
      if (totals.dryRun) {
        p.outcome = Outcome::kDeleted;
        p.text = "would be deleted";
      } else {
        p.toDelete = true;
      }
      return;
    case StatusChange::kChanged:
      p.outcome = Outcome::kDeleted;
      p.text = "deleted";
      return;
  }
}

// The group's open file of `board`, opened now if it is not yet.
OpenHeader& headerOf(Group& group, const BoardHeader* board, std::size_t& index) {
  for (index = 0; index < group.headers.size(); ++index)
    if (group.headers[index].board == board) return group.headers[index];
  OpenHeader h;
  h.board = board;
  h.file = std::make_unique<HeaderFile>();
  h.opened = h.file->open(
      {board->path, TextOrigin::kCp437},
      totals.dryRun ? platform::FileAccess::kReadOnly : platform::FileAccess::kOpenMode,
      &board->noted);
  group.headers.push_back(std::move(h));
  return group.headers.back();
}

// The first look at a line's record: nothing is written yet.
void look(Group& group, Pending& p) {
  const DeletionEntry& e = *p.entry;
  // What is opened and written is the board's own path to its header file, never the line's.
  platform::FileStatus found;
  const BoardHeader* board = boardHeaderNamed(e.hostPath, found);
  if (found) {
    // A failure that a break brought about is the break's: it ends the run, and says nothing.
    platform::checkBreak();
    return failed(p, "cannot open", found);
  }
  if (board == nullptr) return leftAlone(p, "not a header file of this board, left alone");
  OpenHeader& header = headerOf(group, board, p.header);
  if (header.opened) {
    platform::checkBreak();
    return failed(p, "cannot open", header.opened);
  }
  StatusChange change = StatusChange::kRecordDiffers;
  if (const platform::FileStatus looked =
          header.file->setDeleted(e.recordIndex, e.check, true, change)) {
    platform::checkBreak();
    return failed(p, "cannot read", looked);
  }
  decided(p, change);
}

std::string totalsLine(bool soFar) {
  const Totals& t = totals;
  return "Delete" + std::string(t.dryRun ? " (dry run)" : "") + (soFar ? " so far: " : ": ") +
         std::to_string(t.considered) + (t.considered == 1 ? " line, " : " lines, ") +
         std::to_string(t.deleted) + (t.dryRun ? " would be deleted, " : " deleted, ") +
         std::to_string(t.alreadyDeleted) + " already deleted, " + std::to_string(t.notDeleted) +
         " not deleted" + (t.dryRun ? "; nothing was changed.\n" : ".\n");
}

// How the deletions of this run are set back, when it made any.
std::string undoLine() {
  if (totals.dryRun || totals.deleted == 0) return "";
  return "To set them back: postsift --undelete --run \"" + escapeField(runId()) + "\"\n";
}

// At every end: a run that went through part of the list (a break, a failure) says what it did
// so far. It writes no ERRORS.LOG entry: its output says what was left.
void endOfDeletion() {
  if (totals.began && !totals.finished) platform::writeOutputLines(totalsLine(true) + undoLine());
  platform::exitProcedure = previousExitProcedure;
}

// The group's lines said, in their order, at once: a break is heard only once each of them is.
void tell(const Group& group, const std::string& shownPath) {
  std::string out;
  for (const Pending& p : group.lines) {
    ++totals.considered;
    switch (p.outcome) {
      case Outcome::kDeleted:
        ++totals.deleted;
        break;
      case Outcome::kAlreadyDeleted:
        ++totals.alreadyDeleted;
        break;
      case Outcome::kNotDeleted:
        ++totals.notDeleted;
        break;
    }
    out += shownPath + " line " + std::to_string(p.number) + ": " +
           (p.shown.empty() ? std::string() : p.shown + ": ") + p.text + "\n";
  }
  if (!out.empty()) platform::writeOutputLines(out);
}

// The deletions of the group: their lines in DELETED.LOG, forced to disk, then each bit through
// the header file's one change, which looks at the record once more right before its write.
void deleteGroup(Group& group, const std::string& shownPath) {
  std::string lines;
  const std::string deletedAt = deletionTime();
  for (const Pending& p : group.lines) {
    if (!p.toDelete) continue;
    DeletionEntry e = *p.entry;
    e.run = runId();
    e.deletedAt = deletedAt;
    lines += formatDeletionLine(e);
  }
  if (lines.empty()) return;
  if (const platform::FileStatus journalled = journalLines(lines)) {
    // Not one of them is deleted without its line: the run ends with the write's error.
    for (Pending& p : group.lines) {
      if (p.toDelete)
        failed(p, "not deleted: its DELETED.LOG line could not be written", journalled);
    }
    tell(group, shownPath);
    platform::raiseFileError(journalled);
  }
  for (Pending& p : group.lines) {
    if (!p.toDelete) continue;
    OpenHeader& header = group.headers[p.header];
    StatusChange change = StatusChange::kRecordDiffers;
    // A line whose deletion this last look refuses stays in DELETED.LOG, as in a scan; an
    // undelete then finds the record as it is.
    if (const platform::FileStatus made =
            header.file->setDeleted(p.entry->recordIndex, p.entry->check, false, change)) {
      header.written = header.written || change == StatusChange::kChanged;
      failed(p, changeFailureText(change, made), made);
      continue;
    }
    header.written = header.written || change == StatusChange::kChanged;
    decided(p, change);
  }
}

// Closes the group's header files. A close that fails after a write may be the write's own
// failure, told late (a network disk): the bits set there may not be on the disk.
void closeGroup(Group& group) {
  for (std::size_t i = 0; i < group.headers.size(); ++i) {
    OpenHeader& header = group.headers[i];
    if (!header.file->isOpen()) continue;
    const platform::FileStatus closed = header.file->close();
    if (!closed || !header.written) continue;
    for (Pending& p : group.lines) {
      if (p.toDelete && p.header == i && p.outcome == Outcome::kDeleted)
        failed(p, "write failed", closed);
    }
  }
}

}  // namespace

void runDeleteList() {
  totals = {};
  totals.dryRun = commandOptions.dryRun;
  platform::savedOpenMode = platform::fileOpenMode;
  platform::fileOpenMode = platform::kShareDenyNoneReadWrite;
  previousExitProcedure = platform::exitProcedure;
  platform::exitProcedure = &endOfDeletion;
  findBoardHeaders();

  const std::string& path = commandOptions.deleteListPath;
  // The path as the command line gave it: host text, shown safe for a terminal.
  const std::string shownPath = safeText(TextOrigin::kHost, path);
  JournalReader list;
  // Read once: a list may come from a pipe.
  platform::ioCheck(list.open(path, true));
  refuseUtf16(list, path, "nothing was deleted");
  // Every deletion is written down first: a run that cannot write it down deletes nothing.
  if (!totals.dryRun) openDeletionJournal();
  totals.began = true;

  Group group;
  JournalLine line;
  for (bool more = true; more;) {
    more = nextLine(list, line);
    if (more) {
      Reading r = understood(line);
      if (r.blank) continue;
      Pending p;
      p.number = line.number;
      if (r.entry) p.shown = described(*r.entry);
      if (!r.entry) {
        leftAlone(p, "line not understood (" + r.problem + ")");
      } else if (line.unended) {
        // Every line of a list ends with its line end: one without may have been cut short.
        leftAlone(p, "line not understood (the list ends inside it, without its line end)");
      } else if (!r.entry->isHit()) {
        // A line of DELETED.LOG, say: what it names was deleted once, and may be wanted back.
        leftAlone(p, "not a line of a hits list, left alone");
      } else {
        p.entry = std::move(r.entry);
        look(group, p);
      }
      group.lines.push_back(std::move(p));
      if (group.lines.size() < kGroupLines) continue;
    }
    if (!totals.dryRun) deleteGroup(group, shownPath);
    closeGroup(group);
    tell(group, shownPath);
    group = {};
  }
  totals.finished = true;
  list.close();
  closeDeletionJournal();
  platform::fileOpenMode = platform::savedOpenMode;

  if (totals.considered == 0) {
    platform::writeOutputLines(shownPath + " lists no hits; nothing to delete.\n");
    platform::haltProcess(0);
  }
  platform::writeOutputLines(totalsLine(false) + undoLine());
  platform::haltProcess(totals.notDeleted == 0 ? 0 : kExitIncomplete);
}

}  // namespace postsift
