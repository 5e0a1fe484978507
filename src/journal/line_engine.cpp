#include "journal/line_engine.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bbs/header_file.h"
#include "exit/error_texts.h"
#include "journal/board_headers.h"
#include "journal/deletion_journal.h"
#include "journal/deletion_log.h"
#include "journal/run_id.h"
#include "platform/console/console.h"
#include "platform/core/break_flag.h"
#include "platform/core/run_end.h"
#include "platform/files/files.h"
#include "platform/host/run_process.h"
#include "text/diagnostic_line.h"

namespace postsift {

namespace {

enum class LineOutcome { kChanged, kAsAsked, kLeftAlone };

// The command, and what it did so far, for its totals however it ends.
struct Run {
  LineCommand command;
  LineTotals totals;
  bool began = false;     // the lines are being gone through
  bool finished = false;  // to the last one
};
Run run;
platform::ExitProcedure previousExitProcedure = nullptr;

// A line of the journal, and what became of it.
struct Pending {
  long number = 0;
  std::optional<DeletionEntry> entry;  // when it is a line of the command's kind
  std::string shown;                   // what a person reads of a line understood
  std::size_t header = 0;              // in the group's header files
  bool toChange = false;               // its bit is to be changed (after its journal line)
  LineOutcome outcome = LineOutcome::kLeftAlone;
  std::string text;
};

// A header file of the board that the group opened, by the board's own path.
struct OpenHeader {
  const BoardHeader* board = nullptr;
  std::unique_ptr<HeaderFile> file;
  platform::FileStatus opened;
  bool written = false;  // a bit was changed in it
};

struct Group {
  std::vector<Pending> lines;
  std::vector<OpenHeader> headers;
  bool journalled = false;  // its DELETED.LOG lines are written: each is told before any end
};

void leftAlone(Pending& p, std::string text) {
  p.outcome = LineOutcome::kLeftAlone;
  p.text = std::move(text);
}

// A file operation failed. A failure that a break brought about is the break's: it ends the
// run, and says nothing, unless the group has lines in DELETED.LOG to tell first.
void failed(const Group& group, Pending& p, std::string_view what,
            const platform::FileStatus& status) {
  if (!group.journalled) platform::checkBreak();
  leftAlone(p, std::string(what) + " (" + status.failure.reason + ")");
}

std::string wouldBe(std::string_view changed) {
  return "would be " + std::string(changed);
}

// What a look at the record, or the change of its bit, found.
void decided(Pending& p, HeaderChange found) {
  const LineWords& w = run.command.words;
  switch (found) {
    case HeaderChange::kAlreadyThat:
      p.outcome = LineOutcome::kAsAsked;
      p.text = w.asAsked;
      return;
    case HeaderChange::kChangedSince:
    case HeaderChange::kRecordGone:
    case HeaderChange::kReplacedMeanwhile:
    case HeaderChange::kLinkedOut:
      return leftAlone(p, leftAloneText(found, w.since));
    case HeaderChange::kWouldWrite:
      if (run.totals.dryRun) {
        p.outcome = LineOutcome::kChanged;
        p.text = wouldBe(w.changed);
      } else {
        p.toChange = true;
      }
      return;
    case HeaderChange::kWritten:
      p.outcome = LineOutcome::kChanged;
      p.text = w.changed;
      return;
  }
}

// The one change of the header file: set or clear the deleted bit of a record that passes the
// line's check, or (`readOnly`) look whether it would.
platform::FileStatus changeBit(HeaderFile& file, const DeletionEntry& e, bool readOnly,
                               HeaderChange& found) {
  return run.command.setsDeleted ? file.setDeleted(e.recordIndex, e.check, readOnly, found)
                                 : file.clearDeleted(e.recordIndex, e.check, readOnly, found);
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
      run.totals.dryRun ? platform::FileAccess::kReadOnly : platform::FileAccess::kOpenMode,
      &board->noted);
  group.headers.push_back(std::move(h));
  return group.headers.back();
}

// The line's board header found and opened; then, where the change waits for its journal line
// or nothing is to be written, the first look at its record.
void look(Group& group, Pending& p) {
  const DeletionEntry& e = *p.entry;
  // What is opened and written is the board's own path to its header file, never the line's.
  platform::FileStatus found;
  const BoardHeader* board = boardHeaderNamed(e.hostPath, found);
  if (found.failed()) return failed(group, p, "cannot open", found);
  if (board == nullptr) return leftAlone(p, "not a header file of this board, left alone");
  OpenHeader& header = headerOf(group, board, p.header);
  if (header.opened.failed()) return failed(group, p, "cannot open", header.opened);
  if (!run.totals.dryRun && !run.command.journals) {
    p.toChange = true;
    return;
  }
  HeaderChange change = HeaderChange::kChangedSince;
  if (const platform::FileStatus looked = changeBit(*header.file, e, true, change); looked.failed())
    return failed(group, p, changeFailureText(change, looked), looked);
  decided(p, change);
}

// A line as read: understood and of the command's kind, or left alone with why.
Pending taken(Group& group, const JournalLine& line, Reading r) {
  Pending p;
  p.number = line.number;
  if (r.entry) p.shown = described(*r.entry);
  if (!r.entry) {
    leftAlone(p, "line not understood (" + r.problem + ")");
  } else if (run.command.endedLinesOnly && line.unended) {
    leftAlone(p, "line not understood (the list ends inside it, without its line end)");
  } else if (r.entry->isHit() != run.command.takesHits) {
    leftAlone(p, std::string(run.command.words.otherKind));
  } else {
    p.entry = std::move(r.entry);
    look(group, p);
  }
  return p;
}

// The group's lines that passed their look written in DELETED.LOG in one append forced to
// disk; not one of them is changed without its line: the run ends with the write's error.
void journalGroup(Group& group, const std::string& shownPath);

// The group's changes, each through the header file's one change, which looks at the record
// once more right before its write.
void changeGroup(Group& group) {
  for (Pending& p : group.lines) {
    if (!p.toChange) continue;
    OpenHeader& header = group.headers[p.header];
    HeaderChange change = HeaderChange::kChangedSince;
    // A line whose change this last look refuses stays in DELETED.LOG, as in a scan; an
    // undelete then finds the record as it is.
    const platform::FileStatus made = changeBit(*header.file, *p.entry, false, change);
    header.written = header.written || change == HeaderChange::kWritten;
    if (made.failed()) {
      failed(group, p, changeFailureText(change, made), made);
      continue;
    }
    decided(p, change);
  }
}

// Closes the group's header files. A close that fails after a write may be the write's own
// failure, told late (a network disk): the bits changed there may not be on the disk.
void closeGroup(Group& group) {
  for (std::size_t i = 0; i < group.headers.size(); ++i) {
    OpenHeader& header = group.headers[i];
    if (!header.file->isOpen()) continue;
    const platform::FileStatus closed = header.file->close();
    if (closed.ok() || !header.written) continue;
    for (Pending& p : group.lines) {
      if (p.toChange && p.header == i && p.outcome == LineOutcome::kChanged)
        failed(group, p, "write failed", closed);
    }
  }
}

// The group's lines said, in their order, at once: a break is heard only once each of them is.
void tell(const Group& group, const std::string& shownPath) {
  LineTotals& t = run.totals;
  std::string out;
  for (const Pending& p : group.lines) {
    ++t.considered;
    switch (p.outcome) {
      case LineOutcome::kChanged:
        ++t.changed;
        break;
      case LineOutcome::kAsAsked:
        ++t.asAsked;
        break;
      case LineOutcome::kLeftAlone:
        ++t.leftAlone;
        break;
    }
    out += shownPath + " line " + std::to_string(p.number) + ": " +
           (p.shown.empty() ? std::string() : p.shown + ": ") + p.text + "\n";
  }
  if (!out.empty()) platform::writeOutputLines(out);
}

void journalGroup(Group& group, const std::string& shownPath) {
  std::string lines;
  const std::string deletedAt = deletionTime();
  for (const Pending& p : group.lines) {
    if (!p.toChange) continue;
    DeletionEntry e = *p.entry;
    e.run = runId();
    e.deletedAt = deletedAt;
    lines += formatDeletionLine(e);
  }
  if (lines.empty()) return;
  if (const platform::FileStatus journalled = journalLines(lines); journalled.failed()) {
    const std::string what =
        std::string(run.command.words.notChanged) + ": its DELETED.LOG line could not be written";
    for (Pending& p : group.lines) {
      if (p.toChange) leftAlone(p, what + " (" + journalled.failure.reason + ")");
    }
    tell(group, shownPath);
    platform::raiseFileError(journalled);
  }
  group.journalled = true;
}

std::string totalsLine(bool soFar) {
  const LineWords& w = run.command.words;
  const LineTotals& t = run.totals;
  return std::string(w.command) + (t.dryRun ? " (dry run)" : "") + (soFar ? " so far: " : ": ") +
         std::to_string(t.considered) + (t.considered == 1 ? " line, " : " lines, ") +
         std::to_string(t.changed) + " " +
         (t.dryRun ? wouldBe(w.changed) : std::string(w.changed)) + ", " +
         std::to_string(t.asAsked) + " " + std::string(w.asAsked) + ", " +
         std::to_string(t.leftAlone) + " " + std::string(w.notChanged) +
         (t.dryRun ? "; nothing was changed.\n" : ".\n");
}

std::string afterTotals() {
  return run.command.afterTotals == nullptr ? std::string() : run.command.afterTotals(run.totals);
}

// At every end: a run that went through part of its lines (a break, a failure) says what it
// did so far. It writes no ERRORS.LOG entry: its output says what was left.
void endOfLines() {
  if (run.began && !run.finished) platform::writeOutputLines(totalsLine(true) + afterTotals());
  platform::exitProcedure = previousExitProcedure;
}

}  // namespace

void beginLineCommand(const LineCommand& command, bool dryRun) {
  run = {};
  run.command = command;
  run.totals.dryRun = dryRun;
  platform::savedOpenMode = platform::fileOpenMode;
  platform::fileOpenMode = platform::kShareDenyNoneReadWrite;
  previousExitProcedure = platform::exitProcedure;
  platform::exitProcedure = &endOfLines;
}

std::string startLines(JournalReader& journal, const std::string& given) {
  const std::string path = openGivenJournal(journal, given, run.command.words.nothingDone);
  if (run.command.journals && !run.totals.dryRun) openDeletionJournal();
  run.began = true;
  return safeText(TextOrigin::kHost, path);
}

void cancelLines() {
  run.began = false;
}

void runLines(JournalReader& journal, const std::string& shownPath, const LineChooser& choose) {
  Group group;
  JournalLine line;
  for (bool more = true; more;) {
    more = nextLine(journal, line);
    if (more) {
      Reading r = understood(line);
      if (r.blank) continue;
      const LineChoice choice = choose ? choose(line, r) : LineChoice::kTake;
      if (choice == LineChoice::kPass) continue;
      more = choice == LineChoice::kTake;
      if (more) {
        group.lines.push_back(taken(group, line, std::move(r)));
        if (group.lines.size() < run.command.groupLines) continue;
      }
    }
    if (!run.totals.dryRun) {
      if (run.command.journals) journalGroup(group, shownPath);
      changeGroup(group);
    }
    closeGroup(group);
    tell(group, shownPath);
    group = {};
  }
}

void endLines(JournalReader& journal, const std::string& shownPath) {
  run.finished = true;
  journal.close();
  closeDeletionJournal();
  platform::fileOpenMode = platform::savedOpenMode;
  if (run.totals.considered == 0) {
    platform::writeOutputLines(shownPath + " " + std::string(run.command.words.nothing) + "\n");
    platform::haltProcess(0);
  }
  platform::writeOutputLines(totalsLine(false) + afterTotals());
  platform::haltProcess(run.totals.leftAlone == 0 ? 0 : kExitIncomplete);
}

}  // namespace postsift
