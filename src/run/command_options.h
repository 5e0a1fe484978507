// The command line: what the arguments ask for, decided before anything else happens.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/host_words.h"
#include "platform/host/host.h"

namespace postsift {

struct CommandOptions {
  enum class Action { kRun, kHelp, kVersion, kUndelete, kDelete, kRefuse };
  Action action = Action::kRun;
  // Show every unwanted message, delete none, write nothing.
  bool dryRun = false;
  // Search the private mail base too (MEMAIL.DAT), first.
  bool privateMail = false;
  // A listed word matches only where it stands as a whole word (--whole-words).
  bool wholeWords = false;
  // The configuration file's path as given (the one path, or --config's), or empty for the
  // default.
  std::string configPath;
  // With --undelete: the journal's path as given, or empty for DELETED.LOG.
  std::string journalPath;
  // With --undelete: list the journal's runs (--list), or set back the lines of the one run
  // `runWanted` names (--run ID) rather than of the latest.
  bool listRuns = false;
  bool runGiven = false;
  std::string runWanted;
  // With --dry-run: the list of hits to make (--hits LIST), as given; empty for none.
  std::string hitsPath;
  // With --delete: the list of hits whose messages are deleted, as given.
  std::string deleteListPath;

  // Why the arguments are refused (kRefuse only).
  DiagnosticLine problem;
};

// The options of this run, set by the run driver from the arguments.
extern CommandOptions commandOptions;

// What `arguments` (without the program name) ask for. Options may stand before or after the
// path; "--" ends the options. Anything not understood, an empty path or a second path is
// refused, never ignored; so is, where `host` writes switches with a slash, a slash and
// letters (/N), which a DOS user means as a switch.
CommandOptions parseCommandOptions(const std::vector<std::string>& arguments,
                                   const platform::HostWords& host = platform::hostWords());

// The texts of the early ends: for standard output, in the words of `host`, or (usage) the
// lines for standard error.
std::string helpText(const platform::HostWords& host = platform::hostWords());
std::string versionText();
std::vector<DiagnosticLine> usageLines(const DiagnosticLine& problem);

// The end that `options` ask for without a run (help, version, a refusal), if any.
std::optional<platform::EarlyEnd> earlyEndOf(const CommandOptions& options);
// What `arguments` ask of the host before the run: such an end, or a run, which for
// --undelete shows no screen.
platform::StartPlan startPlan(const std::vector<std::string>& arguments);

}  // namespace postsift
