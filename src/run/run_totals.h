// What the walk did with each base it reached, kept in one place: the totals that end the run,
// and whether the run searched everything it was asked to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/diagnostic_line.h"

namespace postsift {

struct BaseTotals {
  enum class Outcome { kSearched, kSkipped, kPassedOver };
  long long number = 0;  // as the status line numbers it
  std::string name;      // as the status line shows it
  Outcome outcome = Outcome::kSearched;
  std::uint64_t searched = 0;        // headers read
  std::uint64_t alreadyDeleted = 0;  // of those, deleted before this run came to them
  std::uint64_t deleted = 0;         // in a dry run: would have been
  std::uint64_t kept = 0;            // messages answered with anything but Y, and not deleted
  bool currentKept = false;          // the message being judged is among `kept`
  bool walkBegan = false;            // its header file was open and its records were gone through
  DiagnosticLine reason;             // why it was passed over
};

struct RunTotals {
  bool walkBegan = false;
  // Whether the sysop answers at a prompt (ASK): only then is a message kept by an answer.
  bool answers = false;
  bool answersEnded = false;
  std::vector<BaseTotals> bases;
};

extern RunTotals runTotals;

void resetRunTotals();
// The walk has the base list open and goes through it; `answers` when each hit is asked about.
void beginWalkTotals(bool answers);
// The walk comes to base `number`, shown as `name`, and skips it or searches it.
void beginBaseTotals(long long number, std::string_view name, bool skipped);
// The current base's header file is open and its walk begins: it counts as searched, however
// far the walk gets.
void beginBaseWalk();
// One header of the current base was read; `alreadyDeleted` when its deleted bit was set.
void countSearched(bool alreadyDeleted);
// The current message was deleted (in a dry run: would have been), or kept at the prompt.
// A message is asked about once for a user and once more for a word: it counts once, as kept
// or, if either answer deleted it, as deleted.
void countDeleted();
void countKept();
// The current base is passed over, or its walk ends, for `reason` (a header file that cannot
// be opened, a record that changed while it was shown, ...): told on standard error after
// "postsift: base #N passed over: ", counted in the totals, and the search is incomplete.
void passOverBase(const DiagnosticLine& reason);
// The piped answers ended at a prompt: the rest was not searched.
void noteAnswersEnded();

// Whether the run left something unsearched that it was asked to search.
bool searchIncomplete();
// What the end line adds for bases passed over ("; incomplete: 1 base passed over"), or "".
std::string incompleteNote();
// One line per base reached, then the line of totals, in UTF-8 with no control; `soFar` when
// an error or a break ended the run; `dryRun` counts what would have been deleted. Messages
// kept are counted only where the sysop answered (ASK). A base "skipped" is one the skip list
// names; one "passed over" could not be walked, or not to its end.
std::vector<std::string> totalsLines(bool dryRun, bool soFar);

}  // namespace postsift
