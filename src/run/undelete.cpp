#include "run/undelete.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "bbs/deletion_log.h"
#include "bbs/header_file.h"
#include "bbs/journal_reader.h"
#include "exit/error_texts.h"
#include "platform/console/console.h"
#include "platform/core/break_flag.h"
#include "platform/core/run_end.h"
#include "platform/files/files.h"
#include "platform/host/run_process.h"
#include "run/board_headers.h"
#include "run/command_options.h"
#include "run/journal_lines.h"
#include "run/run_id.h"
#include "run/run_list.h"
#include "text/diagnostic_line.h"

namespace postsift {

namespace {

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

const Result kNotABoardHeader{Outcome::kLeftAlone, "not a header file of this board, left alone"};

Result failure(std::string_view what, const platform::FileStatus& status) {
  return {Outcome::kLeftAlone, std::string(what) + " (" + status.failure.reason + ")", true};
}

Result restore(const DeletionEntry& e, bool dryRun) {
  // A line of a dry run's list: nothing was deleted by it, and what it names may have been
  // deleted since by the board or by hand.
  if (e.isHit())
    return {Outcome::kLeftAlone,
            "a line of a dry run's list of hits, not of DELETED.LOG, left alone"};
  // What is opened and written is the board's own path to its header file, never the line's.
  platform::FileStatus found;
  const BoardHeader* board = boardHeaderNamed(e.hostPath, found);
  if (found) return failure("cannot open", found);
  if (board == nullptr) return kNotABoardHeader;
  HeaderFile header;
  if (const platform::FileStatus opened =
          header.open({board->path, TextOrigin::kCp437},
                      dryRun ? platform::FileAccess::kReadOnly : platform::FileAccess::kOpenMode,
                      &board->noted))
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
    return failure(changeFailureText(change, changed), changed);
  }
  switch (change) {
    case StatusChange::kAlreadyThat:
      return {Outcome::kNotDeleted, "already not deleted"};
    case StatusChange::kRecordDiffers:
    case StatusChange::kFileShorter:
    case StatusChange::kFileReplaced:
    case StatusChange::kLinkedOut:
      return {Outcome::kLeftAlone, leftAloneText(change, "deleted")};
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

// The run whose lines are set back: the latest of DELETED.LOG, or the one --run names.
struct ChosenRun {
  std::string id;
  long lastLine = 0;  // the number of its last line understood
};

// The run of the journal's last line understood (a line of a dry run's list is none).
ChosenRun latestRun(JournalReader& journal) {
  ChosenRun latest;
  JournalLine line;
  while (nextLine(journal, line)) {
    if (const Reading r = understood(line); r.entry && !r.entry->isHit()) {
      latest.id = r.entry->run;
      latest.lastLine = line.number;
    }
  }
  return latest;
}

// Refused on the command line's behalf: nothing was done, and no totals follow.
[[noreturn]] void refuseRunId(const std::vector<DiagnosticLine>& lines) {
  totals.began = false;
  for (const DiagnosticLine& line : lines) platform::reportDiagnostic(line);
  platform::haltProcess(2);
}

// The run that `wanted` names: the one whose id it is, or else the one run whose id it begins,
// or whose time it gives without the milliseconds with its process id. One that names no run,
// or several, is refused with the runs it names.
ChosenRun namedRun(JournalReader& journal, const std::string& wanted,
                   const std::string& shownPath) {
  struct Candidate {
    ChosenRun run;
    std::string key;  // its start, as it sorts
    long lines = 0;
  };
  std::vector<Candidate> candidates;
  bool exact = false;
  JournalLine line;
  while (nextLine(journal, line)) {
    const Reading r = understood(line);
    if (!r.entry || r.entry->isHit()) continue;
    // As --list shows it, whatever bytes the journal has.
    const std::string id = escapeField(r.entry->run);
    const RunNaming naming = howNamed(wanted, id);
    if (naming == RunNaming::kNot) continue;
    auto it = std::find_if(candidates.begin(), candidates.end(),
                           [&](const Candidate& c) { return c.run.id == r.entry->run; });
    if (it == candidates.end()) {
      Candidate named;
      named.run.id = r.entry->run;
      named.key = runStartKey(id);
      candidates.push_back(std::move(named));
      it = candidates.end() - 1;
      exact = exact || naming == RunNaming::kExactly;
    }
    it->run.lastLine = line.number;
    ++it->lines;
  }
  // The run whose id it is, whatever others it begins.
  if (exact) {
    for (const Candidate& c : candidates)
      if (escapeField(c.run.id) == wanted) return c.run;
  }
  if (candidates.size() == 1) return candidates.front().run;
  if (candidates.empty()) {
    refuseRunId(
        {DiagnosticLine("postsift: no run of ")
             .program(shownPath)
             .program(" is named '")
             .host(wanted)
             .program("'; nothing was restored (postsift --undelete --list shows its runs)")});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
  std::vector<DiagnosticLine> lines{
      DiagnosticLine("postsift: '")
          .host(wanted)
          .program("' names " + std::to_string(candidates.size()) + " runs of ")
          .program(shownPath)
          .program("; nothing was restored. Give one of them with --run:")};
  constexpr std::size_t kMostNamed = 20;
  for (std::size_t i = 0; i < candidates.size() && i < kMostNamed; ++i) {
    const Candidate& c = candidates[i];
    lines.push_back(
        DiagnosticLine("  ")
            .program(escapeField(c.run.id))
            .program(" (" + std::to_string(c.lines) + (c.lines == 1 ? " line)" : " lines)")));
  }
  if (candidates.size() > kMostNamed)
    lines.push_back(
        DiagnosticLine("  and " + std::to_string(candidates.size() - kMostNamed) + " more"));
  refuseRunId(lines);
}

}  // namespace

void runUndelete() {
  if (commandOptions.listRuns) listJournalRuns();
  totals = {};
  totals.dryRun = commandOptions.dryRun;
  platform::savedOpenMode = platform::fileOpenMode;
  platform::fileOpenMode = platform::kShareDenyNoneReadWrite;
  previousExitProcedure = platform::exitProcedure;
  platform::exitProcedure = &endOfUndelete;
  findBoardHeaders();

  const bool ofDeletedLog = commandOptions.journalPath.empty();
  // DELETED.LOG is read twice; a journal of one's own may come from a pipe, which is held.
  JournalReader journal;
  const std::string path =
      openGivenJournal(journal, commandOptions.journalPath, "nothing was restored");
  // The path as the command line gave it: host text, shown safe for a terminal.
  const std::string shownPath = safeText(TextOrigin::kHost, path);
  totals.began = true;

  // Every line of a journal of one's own, or the lines of one run: the latest of DELETED.LOG,
  // or the one --run names, from its first line on. A line not understood in its stretch may
  // be one of its own, so it is told.
  std::optional<ChosenRun> chosen;
  if (commandOptions.runGiven) {
    chosen = namedRun(journal, commandOptions.runWanted, shownPath);
    journal.restart();
  } else if (ofDeletedLog) {
    chosen = latestRun(journal);
    journal.restart();
  }

  bool inStretch = !chosen;
  JournalLine line;
  while (nextLine(journal, line)) {
    const Reading r = understood(line);
    if (r.blank) continue;
    if (chosen) {
      const bool ofChosen = r.entry && r.entry->run == chosen->id;
      if (!inStretch && !ofChosen) continue;
      // A run beside it (another one in this directory, started meanwhile) is not this one;
      // once the run's last line is passed, the next run's line ends the stretch.
      if (r.entry && !ofChosen) {
        if (line.number > chosen->lastLine) break;
        continue;
      }
      inStretch = true;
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
