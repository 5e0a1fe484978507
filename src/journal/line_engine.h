// The one engine under --delete and --undelete. It reads the lines of a list of hits or of a
// journal, understands each, finds the board's header file it names, checks the record, writes
// its DELETED.LOG line first where the command deletes, changes the deleted bit through the
// header file, and hands the line's outcome back to be written; then the totals. A command is
// its words and a few settings; what it reads and how it ends are the engine's.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "journal/journal_lines.h"
#include "journal/journal_reader.h"

namespace postsift {

// A command's own words in its output, which batch logs grep.
struct LineWords {
  std::string_view command;      // "Delete": its totals line begins so
  std::string_view changed;      // "deleted"; "would be deleted" in a dry run
  std::string_view asAsked;      // "already deleted": the bit was so already
  std::string_view notChanged;   // "not deleted": the totals' lines left alone
  std::string_view since;        // "listed": what the line was written when the record was
  std::string_view otherKind;    // a line of the other kind (a journal's in a list), left alone
  std::string_view nothing;      // after the path, when it has no line: "lists no hits; ..."
  std::string_view nothingDone;  // a journal refused before its first line: "nothing was ..."
};

// What the command did so far. A line that names a record an earlier line of the run acted on
// is counted apart (`namedAgain`): it is left alone, and is no line the run failed to do.
struct LineTotals {
  bool dryRun = false;
  long considered = 0, changed = 0, asAsked = 0, leftAlone = 0, namedAgain = 0;
  long ofUndelete = 0;  // lines of an undelete, left alone without making the run incomplete
};

struct LineCommand {
  LineWords words;
  bool setsDeleted = false;     // --delete sets the deleted bit, --undelete clears it
  bool journals = false;        // each change is written to DELETED.LOG first, after its look
  bool takesHits = false;       // its lines are a dry run's list's, not DELETED.LOG's
  bool endedLinesOnly = false;  // a line the file ends inside may have been cut short: refused
  // Each bit it changed and read back is written down after it in DELETED.LOG, as an
  // undelete's line naming the run that deleted it.
  bool recordsChanges = false;
  // The lines taken at once: their records looked at and their DELETED.LOG lines written in one
  // append; then, line by line, its bit changed and its outcome written.
  std::size_t groupLines = 1;
  // What follows the totals line, at the end and in the totals so far.
  std::string (*afterTotals)(const LineTotals&) = nullptr;
};

// Takes the process for `command`: the open mode of a run (others may read and write), and an
// exit hook that tells the totals so far of a run that went through part of its lines. With
// `dryRun` the records are only looked at. `configuration` is the path of the configuration
// whose board the lines are compared with, as a line left alone names it (safe for a terminal).
void beginLineCommand(const LineCommand& command, bool dryRun, std::string configuration);
// Opens the journal the command line gave (`given`; DELETED.LOG when it gave none) as
// openGivenJournal does, and for a command that journals or records its changes, DELETED.LOG (a
// run that cannot write its changes down changes nothing); from here on the lines are being gone
// through. The journal's path as the command line gave it, shown safe for a terminal. A break while
// it is opened (a pipe is read through first) ends the run with its totals so far.
std::string startLines(JournalReader& journal, const std::string& given);
// Nothing was done, and the run ends on the command line's behalf: no totals follow.
void cancelLines();

// Which lines of the journal are the command's, line by line in the journal's order.
enum class LineChoice { kTake, kPass, kStop };
using LineChooser = std::function<LineChoice(const JournalLine&, const Reading&)>;
// What a line whose record is already as the command would make it adds to its outcome.
using AsAskedNote = std::function<std::string(const DeletionEntry&)>;

// Goes through the lines of `journal` (shown as `shownPath`) that `choose` takes, every one
// that is not blank without it; each line's outcome on standard output before the next line's
// bit is changed. A break ends the run before the next bit: the lines of the group in
// DELETED.LOG and not changed are told as broken off, and their journal lines kept.
void runLines(JournalReader& journal, const std::string& shownPath, const LineChooser& choose = {},
              const AsAskedNote& note = {});
// Closes the journal and ends with the totals: exit code 0 when no line was left alone, 10
// otherwise.
[[noreturn]] void endLines(JournalReader& journal, const std::string& shownPath);

}  // namespace postsift
