#include "journal/line_engine.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "bbs/header_file.h"
#include "bbs/records.h"
#include "exit/error_texts.h"
#include "journal/board_headers.h"
#include "journal/deletion_journal.h"
#include "journal/deletion_log.h"
#include "journal/entry_fields.h"
#include "journal/keep_list.h"
#include "journal/run_id.h"
#include "platform/console/console.h"
#include "platform/core/break_flag.h"
#include "platform/core/run_end.h"
#include "platform/files/files.h"
#include "platform/host/run_process.h"
#include "text/diagnostic_line.h"

namespace postsift {

namespace {

enum class LineOutcome { kChanged, kAsAsked, kLeftAlone, kNamedAgain, kOfUndelete };

// A line of the journal, and what became of it.
struct Pending {
  long number = 0;
  std::optional<DeletionEntry> entry;  // when it is a line of the command's kind
  std::string shown;                   // what a person reads of a line understood
  const BoardHeader* board = nullptr;  // the board's header file it names
  std::size_t header = 0;              // in the group's header files, once looked at
  // The line as the record and the base found make it: what its DELETED.LOG line says.
  std::optional<DeletionEntry> found;
  bool toChange = false;    // its bit is to be changed (after its journal line)
  std::string keepLine;     // --keep: the line to append for it
  bool journalled = false;  // its DELETED.LOG line is written
  bool told = false;        // its outcome is counted and written
  LineOutcome outcome = LineOutcome::kLeftAlone;
  std::string text;
};

// A header file of the board that the group looked at, opened read only by the board's own
// path.
struct OpenHeader {
  const BoardHeader* board = nullptr;
  std::unique_ptr<HeaderFile> file;
  platform::FileStatus opened;
};

struct Group {
  std::vector<Pending> lines;
  std::vector<OpenHeader> headers;
};

// A record as a line names it: its board header file, its index and its check.
using RecordKey = std::tuple<const BoardHeader*, std::uint64_t, std::uint64_t>;

// The command, and what it did so far, for its totals however it ends.
struct Run {
  LineCommand command;
  LineTotals totals;
  std::string configuration;  // whose board the lines are compared with
  bool opening = false;       // the journal is being opened: a pipe is read through
  bool began = false;         // the lines are being gone through
  bool finished = false;      // to the last one
  std::string shownPath;      // the journal's, as its lines are told
  Group group;                // the lines under way
  // The records acted on so far (or that a dry run would act on), each with the line that did.
  std::map<RecordKey, long> acted;
  AsAskedNote note;                 // what a record already as asked adds to its outcome
  platform::FileStatus unrecorded;  // a change whose DELETED.LOG line could not be written
};
Run run;
platform::ExitProcedure previousExitProcedure = nullptr;

void leftAlone(Pending& p, std::string text) {
  p.outcome = LineOutcome::kLeftAlone;
  p.text = std::move(text);
}

// A file operation failed. A failure that a break brought about is the break's: it ends the
// run, and says nothing, unless the line is in DELETED.LOG and must be told first.
void failed(Pending& p, std::string_view what, const platform::FileStatus& status) {
  if (!p.journalled) platform::checkBreak();
  leftAlone(p, std::string(what) + " (" + status.failure.reason + ")");
}

std::string wouldBe(std::string_view changed) {
  return "would be " + std::string(changed);
}

// What a dry run says it would do to a line.
std::string wouldChange() {
  const LineWords& w = run.command.words;
  return w.wouldChange.empty() ? wouldBe(w.changed) : std::string(w.wouldChange);
}

RecordKey keyOf(const Pending& p) {
  return {p.board, p.entry->recordIndex, p.entry->check};
}

// The line acts on its record: a later line that names it again is left alone.
void remember(const Pending& p) {
  run.acted.emplace(keyOf(p), p.number);
}

// What a look at the record, or the change of its bit, found.
void decided(Pending& p, HeaderChange found) {
  const LineWords& w = run.command.words;
  switch (found) {
    case HeaderChange::kAlreadyThat:
      p.outcome = LineOutcome::kAsAsked;
      p.text = w.asAsked;
      if (run.note) p.text += run.note(*p.entry);
      return;
    case HeaderChange::kChangedSince:
    case HeaderChange::kRecordGone:
    case HeaderChange::kReplacedMeanwhile:
    case HeaderChange::kLinkedOut:
      return leftAlone(p, leftAloneText(found, w.since));
    case HeaderChange::kWouldWrite:
      if (run.totals.dryRun) {
        p.outcome = LineOutcome::kChanged;
        p.text = wouldChange();
      } else {
        p.toChange = true;
      }
      remember(p);
      return;
    case HeaderChange::kWritten:
      p.outcome = LineOutcome::kChanged;
      p.text = w.changed;
      remember(p);
      return;
  }
}

// The one change of the header file: set or clear the deleted bit of a record that passes the
// line's check, or (`readOnly`) look whether it would; `record` gets the record as found.
platform::FileStatus changeBit(HeaderFile& file, const DeletionEntry& e, bool readOnly,
                               HeaderChange& found, HeaderBytes& record) {
  return run.command.setsDeleted
             ? file.setDeleted(e.recordIndex, e.check, readOnly, found, &record)
             : file.clearDeleted(e.recordIndex, e.check, readOnly, found, &record);
}

// The line as `record` (the one it names, opened as `file`) and its base make it; false when a
// line of a list shows what the record does not hold: its From, To or Subject, its message
// number, or a base that keeps its messages in the file. A journal line is judged by its check
// alone, so that the journals of earlier versions keep working: it is shown as found, in its
// own base when that is one of the file's, else the file's first.
bool asFound(Pending& p, const HeaderFile& file, const HeaderBytes& record) {
  const DeletionEntry& e = *p.entry;
  MessageHeader header;
  header.raw = record;
  decodeHeader(header);
  DeletionEntry f = e;
  takeRecordFields(f, header);
  f.messageNumber = static_cast<std::uint32_t>(e.recordIndex + 1);
  f.boardPath = p.board->path;
  f.hostPath = file.hostPath();
  const BoardBase* base = nullptr;
  for (const BoardBase& b : p.board->bases)
    if (b.number == e.baseNumber && b.name == e.baseName) base = &b;
  if (e.isHit() && (base == nullptr || f.from != e.from || f.to != e.to || f.subject != e.subject ||
                    f.messageNumber != e.messageNumber))
    return false;
  if (base == nullptr) base = &p.board->bases.front();
  f.baseNumber = base->number;
  f.baseName = base->name;
  p.shown = described(f);
  p.found = std::move(f);
  return true;
}

// The group's file of `board` for looks, opened now if it is not yet.
OpenHeader& headerOf(Group& group, const BoardHeader* board, std::size_t& index) {
  for (index = 0; index < group.headers.size(); ++index)
    if (group.headers[index].board == board) return group.headers[index];
  OpenHeader h;
  h.board = board;
  h.file = std::make_unique<HeaderFile>();
  h.opened = h.file->open({board->path, TextOrigin::kCp437}, platform::FileAccess::kReadOnly,
                          &board->noted);
  group.headers.push_back(std::move(h));
  return group.headers.back();
}

// --keep: the record must still be the one the line names, deleted or not; then what it is
// known by is read, its text too, and its KEEP.LOG line made unless it is kept already.
void lookToKeep(Group& group, Pending& p) {
  const DeletionEntry& e = *p.entry;
  const std::string_view since = run.command.words.since;
  OpenHeader& header = headerOf(group, p.board, p.header);
  if (header.opened.failed()) return failed(p, "cannot open", header.opened);
  HeaderChange found = HeaderChange::kChangedSince;
  HeaderBytes record{};
  if (const platform::FileStatus looked =
          header.file->setDeleted(e.recordIndex, e.check, true, found, &record);
      looked.failed())
    return failed(p, changeFailureText(found, looked), looked);
  if (found != HeaderChange::kWouldWrite && found != HeaderChange::kAlreadyThat)
    return leftAlone(p, leftAloneText(found, since));
  if (!asFound(p, *header.file, record))
    return leftAlone(p, "its fields do not match the record (edited?), left alone");
  KeptMessage message;
  if (const platform::FileStatus read = readKeptMessage(*p.board, record, message); read.failed())
    return failed(p, "cannot read", read);
  remember(p);
  const std::uint64_t key = keptKey(message);
  if (keepListHolds(key, message.textCheck)) {
    p.outcome = LineOutcome::kAsAsked;
    p.text = run.command.words.asAsked;
    return;
  }
  // A line of another record of the same message in this run finds it kept.
  holdInKeepList(key, message.textCheck);
  DeletionEntry kept = e;
  kept.run = runId();
  kept.deletedAt = deletionTime();
  p.keepLine = formatKeepLine(kept, message);
  p.text =
      found == HeaderChange::kAlreadyThat ? " (still deleted: set it back with --undelete)" : "";
  if (run.totals.dryRun) {
    p.outcome = LineOutcome::kChanged;
    p.text = wouldChange() + p.text;
  } else {
    p.toChange = true;
  }
}

// The line's board header found; a record named again left alone; then, where the change waits
// for its journal line or nothing is to be written, the first look at its record.
void look(Group& group, Pending& p) {
  const DeletionEntry& e = *p.entry;
  // What is opened and written is the board's own path to its header file, never the line's.
  platform::FileStatus found;
  p.board = boardHeaderNamed(e.hostPath, found);
  if (found.failed()) return failed(p, "cannot open", found);
  if (p.board == nullptr)
    return leftAlone(p, "not a header file of the board of " + run.configuration + ", left alone");
  if (const auto earlier = run.acted.find(keyOf(p)); earlier != run.acted.end()) {
    p.outcome = LineOutcome::kNamedAgain;
    p.text = "named again at line " + std::to_string(earlier->second) + ", left alone";
    return;
  }
  if (run.command.keeps) return lookToKeep(group, p);
  if (!run.totals.dryRun && !run.command.journals) {
    p.toChange = true;
    return;
  }
  OpenHeader& header = headerOf(group, p.board, p.header);
  if (header.opened.failed()) return failed(p, "cannot open", header.opened);
  HeaderChange change = HeaderChange::kChangedSince;
  HeaderBytes record{};
  if (const platform::FileStatus looked = changeBit(*header.file, e, true, change, record);
      looked.failed())
    return failed(p, changeFailureText(change, looked), looked);
  if (foundTheRecord(change) && !asFound(p, *header.file, record))
    return leftAlone(p, "its fields do not match the record (edited?), left alone");
  decided(p, change);
}

// A line as read: understood and of the command's kind, or left alone with why.
Pending taken(Group& group, const JournalLine& line, Reading r) {
  Pending p;
  p.number = line.number;
  if (r.entry) p.shown = described(*r.entry);
  if (r.keep) {
    leftAlone(p, "a line of KEEP.LOG, left alone");
  } else if (!r.entry) {
    leftAlone(p, "line not understood (" + r.problem + ")");
  } else if (run.command.endedLinesOnly && line.unended) {
    leftAlone(p, "line not understood (the list ends inside it, without its line end)");
  } else if (r.entry->isUndelete()) {
    // What it names was set back once: a record, never a line to act on.
    p.outcome = LineOutcome::kOfUndelete;
    p.text = "a line of an undelete, left alone";
  } else if (!run.command.keeps && r.entry->isHit() != run.command.takesHits) {
    leftAlone(p, std::string(run.command.words.otherKind));
  } else {
    p.entry = std::move(r.entry);
    look(group, p);
  }
  return p;
}

// Counts the lines of the group not told yet, up to `last`, and writes them in one write.
void tell(Group& group, std::size_t last, const std::string& shownPath) {
  LineTotals& t = run.totals;
  std::string out;
  for (std::size_t i = 0; i <= last && i < group.lines.size(); ++i) {
    Pending& p = group.lines[i];
    if (p.told) continue;
    p.told = true;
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
      case LineOutcome::kNamedAgain:
        ++t.namedAgain;
        break;
      case LineOutcome::kOfUndelete:
        ++t.ofUndelete;
        break;
    }
    out += shownPath + " line " + std::to_string(p.number) + ": " +
           (p.shown.empty() ? std::string() : p.shown + ": ") + p.text + "\n";
  }
  // The write hears a break: every line is counted before it.
  if (!out.empty()) platform::writeOutputLines(out);
}

// The lines of the group to change, written in DELETED.LOG from the record as found, in one
// append forced to disk; not one of them is changed without its line: the run ends with the
// write's error.
void journalGroup(Group& group, const std::string& shownPath) {
  std::string lines;
  const std::string deletedAt = deletionTime();
  for (const Pending& p : group.lines) {
    if (!p.toChange) continue;
    DeletionEntry e = *p.found;
    e.run = runId();
    e.deletedAt = deletedAt;
    lines += formatDeletionLine(e);
  }
  if (lines.empty()) return;
  if (const platform::FileStatus journalled = journalLines(lines); journalled.failed()) {
    const std::string what =
        std::string(run.command.words.notChanged) + ": its DELETED.LOG line could not be written";
    for (Pending& p : group.lines) {
      if (!p.toChange) continue;
      p.toChange = false;
      leftAlone(p, what + " (" + journalled.failure.reason + ")");
    }
    tell(group, group.lines.size(), shownPath);
    platform::raiseFileError(journalled);
  }
  for (Pending& p : group.lines) p.journalled = p.toChange;
}

// After a bit it cleared and read back, the undelete's line in DELETED.LOG: what it names, as
// found, and the run that deleted it. Not written, the run ends with that write's error once the
// line is told, before any other change.
void recordChange(Pending& p) {
  DeletionEntry e = p.found ? *p.found : *p.entry;
  e.why = std::string(kSetBackFrom) + p.entry->run;
  e.run = runId() + std::string(kUndeleteMark);
  e.deletedAt = deletionTime();
  if (const platform::FileStatus recorded = journalLines(formatDeletionLine(e));
      recorded.failed()) {
    p.text += "; its DELETED.LOG line could not be written (" + recorded.failure.reason + ")";
    run.unrecorded = recorded;
  }
}

// The line's change, through a header file of its own opened by the board's path for it and
// closed again before its outcome is told: the one change looks at the record once more right
// before its write, and a close that fails after a write may be the write's own failure, told
// late (a network disk), so that the bit may not be on the disk.
void change(Pending& p) {
  HeaderFile file;
  if (const platform::FileStatus opened = file.open(
          {p.board->path, TextOrigin::kCp437}, platform::FileAccess::kOpenMode, &p.board->noted);
      opened.failed())
    return failed(p, "cannot open", opened);
  HeaderChange found = HeaderChange::kChangedSince;
  HeaderBytes record{};
  // A line whose change this last look refuses stays in DELETED.LOG, as in a scan; an undelete
  // then finds the record as it is.
  const platform::FileStatus made = changeBit(file, *p.entry, false, found, record);
  const platform::FileStatus closed = file.close();
  if (made.failed()) return failed(p, changeFailureText(found, made), made);
  if (closed.failed() && found == HeaderChange::kWritten) return failed(p, "write failed", closed);
  if (!p.found && foundTheRecord(found)) asFound(p, file, record);
  decided(p, found);
  if (found == HeaderChange::kWritten && run.command.recordsChanges) recordChange(p);
}

// --keep: the group's KEEP.LOG lines in one append forced to disk; if that fails, not one of
// them is kept, and the run ends with the write's error.
void keepGroup(Group& group, const std::string& shownPath) {
  std::string lines;
  for (const Pending& p : group.lines)
    if (p.toChange) lines += p.keepLine;
  if (lines.empty()) return;
  const LineWords& w = run.command.words;
  if (const platform::FileStatus kept = keepLines(lines); kept.failed()) {
    for (Pending& p : group.lines) {
      if (!p.toChange) continue;
      p.toChange = false;
      leftAlone(p, std::string(w.notChanged) + ": its KEEP.LOG line could not be written (" +
                       kept.failure.reason + ")");
    }
    tell(group, group.lines.size(), shownPath);
    platform::raiseFileError(kept);
  }
  for (Pending& p : group.lines) {
    if (!p.toChange) continue;
    p.toChange = false;
    p.outcome = LineOutcome::kChanged;
    p.text = std::string(w.changed) + p.text;
  }
}

// The group's lines in their order: for each one to change, a break heard first, then its
// change; then its outcome, before the next line's change.
void finishGroup(Group& group, const std::string& shownPath) {
  for (OpenHeader& header : group.headers)
    if (header.file->isOpen()) (void)header.file->close();  // only read
  if (run.command.keeps) {
    if (!run.totals.dryRun) keepGroup(group, shownPath);
    return tell(group, group.lines.size(), shownPath);
  }
  if (!run.totals.dryRun && run.command.journals) journalGroup(group, shownPath);
  for (std::size_t i = 0; i < group.lines.size(); ++i) {
    Pending& p = group.lines[i];
    if (p.toChange) {
      platform::checkBreak();
      change(p);
    }
    tell(group, i, shownPath);
    if (run.unrecorded.failed()) platform::raiseFileError(run.unrecorded);
  }
}

std::string totalsLine(bool soFar) {
  const LineWords& w = run.command.words;
  const LineTotals& t = run.totals;
  return std::string(w.command) + (t.dryRun ? " (dry run)" : "") + (soFar ? " so far: " : ": ") +
         std::to_string(t.considered) + (t.considered == 1 ? " line, " : " lines, ") +
         std::to_string(t.changed) + " " + (t.dryRun ? wouldChange() : std::string(w.changed)) +
         ", " + std::to_string(t.asAsked) + " " + std::string(w.asAsked) + ", " +
         std::to_string(t.leftAlone) + " " + std::string(w.notChanged) +
         (t.namedAgain == 0 ? "" : ", " + std::to_string(t.namedAgain) + " named again") +
         (t.ofUndelete == 0
              ? std::string()
              : ", " + std::to_string(t.ofUndelete) + (t.ofUndelete == 1 ? " line" : " lines") +
                    " of an undelete left alone") +
         (t.dryRun ? "; nothing was changed.\n" : ".\n");
}

std::string afterTotals() {
  return run.command.afterTotals == nullptr ? std::string() : run.command.afterTotals(run.totals);
}

// At every end: a run that went through part of its lines (a break, a failure) says what it
// did so far, first the lines of the group in DELETED.LOG that it did not change. It writes no
// ERRORS.LOG entry: its output says what was left. A break while the journal was being opened
// is told so too.
void endOfLines() {
  const bool brokenOpening = run.opening && platform::exitCode == 255;
  if ((run.began || brokenOpening) && !run.finished) {
    // Of the lines not told, those in DELETED.LOG are unchanged; the others were only looked
    // at, and go untold as the lines not read.
    Group& group = run.group;
    for (Pending& p : group.lines) {
      if (p.told) continue;
      if (p.journalled) {
        leftAlone(p, std::string(run.command.words.notChanged) + ": broken off");
      } else {
        p.told = true;
      }
    }
    tell(group, group.lines.size(), run.shownPath);
    platform::writeOutputLines(totalsLine(true) + afterTotals());
  }
  platform::exitProcedure = previousExitProcedure;
}

}  // namespace

void beginLineCommand(const LineCommand& command, bool dryRun, std::string configuration) {
  run = {};
  run.command = command;
  run.totals.dryRun = dryRun;
  run.configuration = std::move(configuration);
  platform::savedOpenMode = platform::fileOpenMode;
  platform::fileOpenMode = platform::kShareDenyNoneReadWrite;
  previousExitProcedure = platform::exitProcedure;
  platform::exitProcedure = &endOfLines;
}

std::string startLines(JournalReader& journal, const std::string& given) {
  run.opening = true;
  const std::string path = openGivenJournal(journal, given, run.command.words.nothingDone);
  run.opening = false;
  if ((run.command.journals || run.command.recordsChanges) && !run.totals.dryRun)
    openDeletionJournal();
  if (run.command.keeps && !run.totals.dryRun) openKeepLog();
  run.began = true;
  return safeText(TextOrigin::kHost, path);
}

void cancelLines() {
  run.began = false;
}

void runLines(JournalReader& journal, const std::string& shownPath, const LineChooser& choose,
              const AsAskedNote& note) {
  run.shownPath = shownPath;
  run.note = note;
  JournalLine line;
  for (bool more = true; more;) {
    Group& group = run.group;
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
    finishGroup(group, shownPath);
    run.group = {};
  }
}

void endLines(JournalReader& journal, const std::string& shownPath) {
  run.finished = true;
  journal.close();
  closeDeletionJournal();
  closeKeepLog();
  platform::fileOpenMode = platform::savedOpenMode;
  if (run.totals.considered == 0) {
    platform::writeOutputLines(shownPath + " " + std::string(run.command.words.nothing) + "\n");
    platform::haltProcess(0);
  }
  platform::writeOutputLines(totalsLine(false) + afterTotals());
  platform::haltProcess(run.totals.leftAlone == 0 ? 0 : kExitIncomplete);
}

}  // namespace postsift
