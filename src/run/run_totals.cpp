#include "run/run_totals.h"

#include "journal/hits_list.h"
#include "platform/host/run_process.h"
#include "text/diagnostic_line.h"

namespace postsift {

RunTotals runTotals;

namespace {

// "1 message", "2 messages".
std::string counted(std::uint64_t count, std::string_view one, std::string_view many) {
  // Only a count of exactly 1 takes the singular, so none reads "0 messages".
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// What `counts` tells of the work, `where` after "searched": "3 messages searched (1 already
// deleted), 1 deleted, 0 kept". A run that asks nothing keeps nothing by an answer: no "kept".
std::string work(const BaseTotals& counts, bool dryRun, std::string_view where = "") {
  std::string text = counted(counts.searched, "message", "messages") + " searched" +
                     std::string(where) + " (" + std::to_string(counts.alreadyDeleted) +
                     " already deleted), " + std::to_string(counts.deleted) +
                     (dryRun ? " would have been deleted" : " deleted");
  if (!dryRun && runTotals.answers) text += ", " + std::to_string(counts.kept) + " kept";
  return text;
}

// The entry of the base begun last, or null before the first one. The pointer goes into the
// vector, so it must not be held across beginBaseTotals or resetRunTotals.
BaseTotals* currentBase() {
  return runTotals.bases.empty() ? nullptr : &runTotals.bases.back();
}

}  // namespace

// Drops the list of bases and clears both flags together, so nothing of an earlier run in the same
// process is counted again.
void resetRunTotals() {
  runTotals = {};
}

void beginWalkTotals(bool answers) {
  runTotals.walkBegan = true;
  runTotals.answers = answers;
}

// Appending the entry is what makes this base the current one; the base before it gets no further
// counts.
void beginBaseTotals(long long number, std::string_view name, bool skipped) {
  BaseTotals base;
  base.number = number;
  base.name = name;
  base.outcome = skipped ? BaseTotals::Outcome::kSkipped : BaseTotals::Outcome::kSearched;
  runTotals.bases.push_back(std::move(base));
}

void beginBaseWalk() {
  if (BaseTotals* base = currentBase()) base->walkBegan = true;
}

void countSearched(bool alreadyDeleted) {
  if (BaseTotals* base = currentBase()) {
    ++base->searched;
    if (alreadyDeleted) ++base->alreadyDeleted;
    base->currentKept = false;
  }
}

void countDeleted() {
  if (BaseTotals* base = currentBase()) {
    ++base->deleted;
    if (base->currentKept) --base->kept;
    base->currentKept = false;
  }
}

void countKept() {
  if (BaseTotals* base = currentBase(); base != nullptr && !base->currentKept) {
    ++base->kept;
    base->currentKept = true;
  }
}

void passOverBase(const DiagnosticLine& reason) {
  BaseTotals* base = currentBase();
  if (base == nullptr) return;
  platform::reportDiagnostic(DiagnosticLine("postsift: base #")
                                 .program(std::to_string(base->number))
                                 .program(" passed over: ")
                                 .add(reason));
  base->outcome = BaseTotals::Outcome::kPassedOver;
  base->reason = reason;
}

void noteAnswersEnded() {
  runTotals.answersEnded = true;
}

namespace {
std::size_t basesWith(BaseTotals::Outcome outcome) {
  std::size_t count = 0;
  for (const BaseTotals& base : runTotals.bases) count += base.outcome == outcome ? 1 : 0;
  return count;
}

// The bases searched: those whose walk went to their end (a base without a header file yet has
// no messages), and those whose walk began and ended early.
std::size_t basesSearched() {
  std::size_t count = 0;
  for (const BaseTotals& base : runTotals.bases) {
    count += base.outcome == BaseTotals::Outcome::kSearched ||
                     (base.outcome == BaseTotals::Outcome::kPassedOver && base.walkBegan)
                 ? 1
                 : 0;
  }
  return count;
}

// "1 base passed over", "2 bases passed over (1 of them after its walk began)": a base whose
// walk ended early was searched as well, up to there.
std::string passedOverWords(std::size_t passedOver, bool withNoun) {
  std::size_t endedEarly = 0;
  for (const BaseTotals& base : runTotals.bases) {
    endedEarly += base.outcome == BaseTotals::Outcome::kPassedOver && base.walkBegan ? 1 : 0;
  }
  std::string text =
      (withNoun ? counted(passedOver, "base", "bases") : std::to_string(passedOver)) +
      " passed over";
  if (endedEarly == 0) return text;
  if (endedEarly == passedOver) {
    return text + (passedOver == 1 ? " (its walk ended early)" : " (their walks ended early)");
  }
  return text + " (" + std::to_string(endedEarly) + " of them after " +
         (endedEarly == 1 ? "its walk" : "their walks") + " began)";
}
}  // namespace

// Bases skipped on request do not make the search incomplete; a passed-over base or ended answers
// do.
bool searchIncomplete() {
  return runTotals.answersEnded || basesWith(BaseTotals::Outcome::kPassedOver) != 0;
}

std::string incompleteNote() {
  const std::size_t passedOver = basesWith(BaseTotals::Outcome::kPassedOver);
  if (passedOver == 0) return "";
  return "; incomplete: " + passedOverWords(passedOver, true);
}

std::vector<std::string> totalsLines(bool dryRun, bool soFar) {
  std::vector<std::string> lines;
  BaseTotals all;
  for (const BaseTotals& base : runTotals.bases) {
    // The name is the board's, in code page 437; the reason may hold host paths.
    DiagnosticLine line("Base #" + std::to_string(base.number) + " ");
    line.cp437(base.name).program(": ");
    const std::string done = work(base, dryRun);
    switch (base.outcome) {
      case BaseTotals::Outcome::kSkipped:
        line.program("skipped");
        break;
      case BaseTotals::Outcome::kSearched:
        line.program(done);
        break;
      case BaseTotals::Outcome::kPassedOver:
        line.program("passed over (").add(base.reason).program(")");
        if (base.walkBegan) line.program(" after " + done);
        break;
    }
    lines.push_back(line.text());
    all.searched += base.searched;
    all.alreadyDeleted += base.alreadyDeleted;
    all.deleted += base.deleted;
    all.kept += base.kept;
  }
  // One row of a terminal, as a rule: the bases left out are named only when there are any.
  std::string total = dryRun ? "Dry run totals" : "Totals";
  if (soFar) total += " so far";
  total += ": " + work(all, dryRun, " in " + counted(basesSearched(), "base", "bases"));
  const std::size_t skipped = basesWith(BaseTotals::Outcome::kSkipped);
  const std::size_t passedOver = basesWith(BaseTotals::Outcome::kPassedOver);
  if (skipped != 0) total += "; " + counted(skipped, "base", "bases") + " skipped";
  if (passedOver != 0)
    total += (skipped != 0 ? ", " : "; ") + passedOverWords(passedOver, skipped == 0);
  if (!hitsListPath().empty()) {
    total += "; " + counted(hitsListed(), "hit", "hits") + " listed in " +
             safeText(TextOrigin::kHost, hitsListPath()) + (soFar ? ", an incomplete list" : "");
  }
  total += dryRun ? "; nothing was changed." : ".";
  lines.push_back(std::move(total));
  return lines;
}

}  // namespace postsift
