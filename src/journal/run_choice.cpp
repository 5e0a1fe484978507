/*
 * Settles which run of the deletion journal is to be set back, and which of the journal's lines
 * the line engine takes for it. A run is found as the latest one or by a name the user gave, which
 * yields little more than its id. A second pass, findStretch, then fills in where the run's lines
 * lie and what was set back already. The chooser and the note built from the result keep their own
 * copies of it, so that pass must come before they are made.
 */
#include "journal/run_choice.h"

#include <algorithm>
#include <vector>

#include "journal/deletion_log.h"
#include "journal/journal_lines.h"
#include "journal/run_id.h"
#include "journal/run_index.h"
#include "platform/core/run_end.h"
#include "platform/host/run_process.h"
#include "text/diagnostic_line.h"

namespace postsift {

namespace {

// Refused on the command line's behalf: nothing was done, and no totals follow.
[[noreturn]] void refuseRunId(const std::vector<DiagnosticLine>& lines) {
  // Comes before the halt, since it clears the flag that would make the engine's exit hook print
  // totals so far.
  cancelLines();
  for (const DiagnosticLine& line : lines) platform::reportDiagnostic(line);
  platform::haltProcess(2);
}

// The record a line names, as one number: its header file as this host opened it, its index
// and its check.
std::uint64_t recordKey(const DeletionEntry& e) {
  // 64-bit FNV-1a. The path needs no end mark because exactly sixteen bytes follow it. The key
  // only picks the wording of a note; no bit is changed on its strength.
  std::uint64_t hash = 14695981039346656037ULL;
  const auto add = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 1099511628211ULL;
  };
  for (char c : e.hostPath) add(static_cast<unsigned char>(c));
  for (int shift = 0; shift < 64; shift += 8)
    add(static_cast<unsigned char>(e.recordIndex >> shift));
  for (int shift = 0; shift < 64; shift += 8) add(static_cast<unsigned char>(e.check >> shift));
  return hash;
}

ChosenRun runOf(std::string id) {
  ChosenRun run;
  run.id = std::move(id);
  return run;
}

bool deletes(const DeletionEntry& e) {
  return !e.isHit() && !e.isUndelete();
}

}  // namespace

ChosenRun latestRun(JournalReader& journal) {
  ChosenRun latest;
  JournalLine line;
  while (nextLine(journal, line)) {
    // Each deletion line overwrites the one before, so the journal's order decides, not the dates:
    // after lines of runs A, B and an undelete, B is left.
    if (const Reading r = understood(line); r.entry && deletes(*r.entry)) latest.id = r.entry->run;
  }
  return latest;
}

ChosenRun namedRun(JournalReader& journal, const std::string& wanted, const std::string& shownPath,
                   std::string_view nothingDone) {
  RunIndex index;
  index.read(journal);
  // Oldest first, as --list shows them: the first few are told when several are named.
  constexpr std::size_t kMostNamed = 20;
  std::vector<std::size_t> named;
  std::size_t count = 0;
  for (std::size_t i = 0; i < index.size(); ++i) {
    if (index.kindOf(i) != RunKind::kDeletion) continue;
    // As --list shows it, whatever bytes the journal has.
    const std::string id = escapeField(index.idOf(i));
    // The match is made on the escaped id, but the raw one is returned, since findStretch compares
    // it with the run field of the lines.
    const RunNaming naming = howNamed(wanted, id);
    if (naming == RunNaming::kNot) continue;
    // The run whose id it is, whatever others it begins.
    if (naming == RunNaming::kExactly) return runOf(index.idOf(i));
    // Counting goes on past the limit, as an exact id may still come and the message gives the
    // full number: of 23 matches, 20 are listed and "and 3 more" follows.
    if (count++ < kMostNamed) named.push_back(i);
  }
  if (count == 1) return runOf(index.idOf(named.front()));
  if (count == 0) {
    refuseRunId({DiagnosticLine("postsift: no run of ")
                     .program(shownPath)
                     .program(" is named '")
                     .host(wanted)
                     .program("'; ")
                     .program(nothingDone)
                     .program(" (postsift --undelete --list shows its runs)")});
  }
  std::vector<DiagnosticLine> lines{DiagnosticLine("postsift: '")
                                        .host(wanted)
                                        .program("' names " + std::to_string(count) + " runs of ")
                                        .program(shownPath)
                                        .program("; ")
                                        .program(nothingDone)
                                        .program(". Give one of them with --run:")};
  for (std::size_t i : named) {
    const long runLines = index.linesOf(i);
    lines.push_back(
        DiagnosticLine("  ")
            .program(escapeField(index.idOf(i)))
            .program(" (" + std::to_string(runLines) + (runLines == 1 ? " line)" : " lines)")));
  }
  if (count > kMostNamed)
    lines.push_back(DiagnosticLine("  and " + std::to_string(count - kMostNamed) + " more"));
  refuseRunId(lines);
}

void findStretch(JournalReader& journal, ChosenRun& chosen) {
  journal.restart();
  const std::string setBackFrom = std::string(kSetBackFrom) + chosen.id;
  long lastUnderstood = 0;
  JournalLine line;
  while (nextLine(journal, line)) {
    const Reading r = understood(line);
    if (!r.entry) continue;
    const DeletionEntry& e = *r.entry;
    if (e.run == chosen.id) {
      if (chosen.firstLine == 0) {
        chosen.firstLine = line.number;
        chosen.fromLine = lastUnderstood + 1;
      }
      chosen.lastLine = line.number;
    } else if (e.isUndelete() && e.why == setBackFrom) {
      const std::string by = e.run.substr(0, e.run.size() - kUndeleteMark.size());
      // Neighbouring lines with the same undelete and time share one pair, and each record keeps
      // the index of the last pair.
      if (chosen.setBackBy.empty() || chosen.setBackBy.back().first != by ||
          chosen.setBackBy.back().second != e.deletedAt)
        chosen.setBackBy.emplace_back(by, e.deletedAt);
      chosen.setBack.push_back(
          {recordKey(e), static_cast<std::uint32_t>(chosen.setBackBy.size() - 1)});
    }
    lastUnderstood = line.number;
  }
  // The journal's order kept among lines of one record: the last set-back is the one told.
  std::stable_sort(
      chosen.setBack.begin(), chosen.setBack.end(),
      [](const ChosenRun::SetBack& a, const ChosenRun::SetBack& b) { return a.record < b.record; });
  // Leaves the journal at its start for the pass that acts on the lines.
  journal.restart();
}

LineChooser linesOf(const std::optional<ChosenRun>& chosen) {
  // An empty chooser makes runLines take every line that is not blank.
  if (!chosen) return {};
  return [run = *chosen, inStretch = false](const JournalLine& line, const Reading& r) mutable {
    const bool ofChosen = r.entry && r.entry->run == run.id;
    if (!inStretch && !ofChosen) {
      const bool rightBefore = !r.entry && run.firstLine > 0 && line.number >= run.fromLine &&
                               line.number < run.firstLine;
      return rightBefore ? LineChoice::kTake : LineChoice::kPass;
    }
    // A run beside it (another one in this directory, started meanwhile) is not this one;
    // once the run's last line is passed, the next run's line ends the stretch.
    if (r.entry && !ofChosen)
      return line.number > run.lastLine ? LineChoice::kStop : LineChoice::kPass;
    // Inside the stretch an unreadable line is taken too, so that it is told. With the run's last
    // line at 12, 13 unreadable and 14 another run's, 13 is taken and 14 stops the reading.
    inStretch = inStretch || ofChosen;
    return LineChoice::kTake;
  };
}

AsAskedNote setBackNote(const std::optional<ChosenRun>& chosen) {
  if (!chosen || chosen->setBack.empty()) return {};
  return [run = *chosen](const DeletionEntry& e) -> std::string {
    const std::uint64_t key = recordKey(e);
    // The element before the upper bound is the last of equal keys, hence the latest set-back: for
    // 5, 5, 9 and key 5 it is the second 5.
    const auto after =
        std::upper_bound(run.setBack.begin(), run.setBack.end(), key,
                         [](std::uint64_t k, const ChosenRun::SetBack& s) { return k < s.record; });
    if (after == run.setBack.begin() || (after - 1)->record != key) return "";
    const auto& [by, at] = run.setBackBy[(after - 1)->by];
    return ", set back by run " + escapeField(by) + " at " + escapeField(at);
  };
}

}  // namespace postsift
