#include "run/command_options.h"

#include <algorithm>
#include <optional>

#ifndef POSTSIFT_VERSION
#error "POSTSIFT_VERSION is set by the build"
#endif

namespace postsift {

CommandOptions commandOptions;

namespace {

constexpr std::string_view kSynopsis =
    "Usage: postsift [--dry-run] [--private-mail] [CONFIG | --config CONFIG]";
constexpr std::string_view kHitsSynopsis =
    "       postsift --dry-run --hits LIST [--private-mail] [CONFIG]";
constexpr std::string_view kDeleteSynopsis =
    "       postsift --delete [--dry-run] [--config CONFIG] LIST";
constexpr std::string_view kUndeleteSynopsis =
    "       postsift --undelete [--dry-run] [--config CONFIG] [--run ID] [FILE]";
constexpr std::string_view kListSynopsis = "       postsift --undelete --list [FILE]";

CommandOptions refused(DiagnosticLine problem) {
  CommandOptions options;
  options.action = CommandOptions::Action::kRefuse;
  options.problem = std::move(problem);
  return options;
}

// A slash and letters only: a switch in a DOS user's hand (/N, /AUTO), never a file name.
bool looksLikeSlashSwitch(const std::string& argument) {
  return argument.size() > 1 && argument[0] == '/' &&
         std::all_of(argument.begin() + 1, argument.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// The options whose value is the next argument, whatever it looks like.
bool takesValue(const std::string& argument) {
  return argument == "--config" || argument == "--run" || argument == "--hits";
}

}  // namespace

CommandOptions parseCommandOptions(const std::vector<std::string>& arguments,
                                   const platform::HostWords& host) {
  CommandOptions options;
  bool help = false;
  bool version = false;
  // Looked for first: they say what the path is, for a refusal that may come before them.
  bool undelete = false;
  bool deleteList = false;
  for (std::size_t i = 0; i < arguments.size() && arguments[i] != "--"; ++i) {
    if (takesValue(arguments[i]))
      ++i;  // its value, whatever it is
    else if (arguments[i] == "--undelete")
      undelete = true;
    else if (arguments[i] == "--delete")
      deleteList = true;
  }
  if (undelete && deleteList)
    return refused(DiagnosticLine("--undelete and --delete together: one at a time"));
  const std::string noun = undelete     ? "journal path"
                           : deleteList ? "hits list path"
                                        : "configuration path";
  // The one path, the configuration named by --config, the run --run names and the list --hits
  // makes; set when given.
  std::optional<std::string> path, config, run, hits;
  bool list = false;
  const auto take = [](std::optional<std::string>& slot, const std::string& value,
                       const std::string& what) -> std::optional<DiagnosticLine> {
    if (value.empty()) return DiagnosticLine("empty " + what);
    if (slot) {
      return DiagnosticLine("more than one " + what + ": '")
          .host(*slot)
          .program("' and '")
          .host(value)
          .program("'");
    }
    slot = value;
    return std::nullopt;
  };
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!optionsEnded) {
      if (argument == "--") {
        optionsEnded = true;
        continue;
      }
      if (argument == "--help" || argument == "-h" || argument == "/?") {
        help = true;
        continue;
      }
      if (argument == "--version") {
        version = true;
        continue;
      }
      if (argument == "--dry-run" || argument == "-n") {
        options.dryRun = true;
        continue;
      }
      if (argument == "--undelete" || argument == "--delete") continue;
      if (argument == "--list") {
        list = true;
        continue;
      }
      if (takesValue(argument)) {
        // The next argument is the value, whatever it looks like.
        if (++i == arguments.size()) {
          return refused(
              DiagnosticLine(argument == "--config" ? "--config needs the configuration's path"
                             : argument == "--run"
                                 ? "--run needs a run's id (postsift --undelete --list shows them)"
                                 : "--hits needs the path of the list to make"));
        }
        std::optional<DiagnosticLine> problem;
        if (argument == "--config") {
          // Without --undelete or --delete the configuration may be the one path as well: the
          // same slot.
          problem =
              take(undelete || deleteList ? config : path, arguments[i], "configuration path");
        } else if (argument == "--run") {
          problem = take(run, arguments[i], "run id");
        } else {
          problem = take(hits, arguments[i], "hits list path");
        }
        if (problem) return refused(*problem);
        continue;
      }
      if (argument == "--private-mail") {
        options.privateMail = true;
        continue;
      }
      if (argument == "--whole-words") {
        options.wholeWords = true;
        continue;
      }
      // A lone "-" is a file name; anything else with a leading hyphen is meant as an option.
      if ((argument.size() > 1 && argument[0] == '-') ||
          (host.slashSwitches && looksLikeSlashSwitch(argument))) {
        return refused(DiagnosticLine("unknown option '").host(argument).program("'"));
      }
    }
    if (auto problem = take(path, argument, noun)) return refused(*problem);
  }
  // With --undelete the one path is the journal, with --delete the list, wherever the option
  // stands.
  if (undelete || deleteList) {
    (undelete ? options.journalPath : options.deleteListPath) = path.value_or("");
    options.configPath = config.value_or("");
  } else {
    options.configPath = path.value_or("");
  }
  options.listRuns = list;
  options.runGiven = run.has_value();
  options.runWanted = run.value_or("");
  options.hitsPath = hits.value_or("");
  if (help) {
    options.action = CommandOptions::Action::kHelp;
    return options;
  }
  if (version) {
    options.action = CommandOptions::Action::kVersion;
    return options;
  }
  // Options that mean nothing for what is asked are refused, never ignored.
  using Line = DiagnosticLine;
  if ((list || run) && !undelete)
    return refused(Line(list ? "--list" : "--run").program(" is an option of --undelete"));
  if (list && run)
    return refused(Line("--list and --run together: --list shows the runs, --run sets one back"));
  if (list && (options.dryRun || config || options.privateMail))
    return refused(Line("--list reads the journal alone and changes nothing: ")
                       .program(options.dryRun ? "--dry-run"
                                : config       ? "--config"
                                               : "--private-mail")
                       .program(" means nothing with it"));
  if (hits && (undelete || deleteList))
    return refused(Line("--hits is an option of a scan's dry run, not of ")
                       .program(undelete ? "--undelete" : "--delete"));
  if (hits && !options.dryRun)
    return refused(Line("--hits needs --dry-run: only a dry run makes a list of hits"));
  if (options.wholeWords && (undelete || deleteList))
    return refused(Line("--whole-words is an option of a scan: ")
                       .program(undelete ? "--undelete" : "--delete")
                       .program(" matches no words"));
  if (deleteList && !path)
    return refused(Line("--delete needs the path of a dry run's list of hits"));
  if (undelete) {
    options.action = CommandOptions::Action::kUndelete;
  } else if (deleteList) {
    options.action = CommandOptions::Action::kDelete;
  }
  return options;
}

std::string helpText(const platform::HostWords& host) {
  // "  End of run: broken off (...).", its exit code in the column of the others.
  std::string brokenOff = "  End of run: broken off (" + std::string(host.breakWays) + ").";
  brokenOff += std::string(brokenOff.size() < 67 ? 67 - brokenOff.size() : 1, ' ') + "255\n";
  return std::string(kSynopsis) + "\n" + std::string(kHitsSynopsis) + "\n" +
         std::string(kDeleteSynopsis) + "\n" + std::string(kUndeleteSynopsis) + "\n" +
         std::string(kListSynopsis) +
         "\n\n"
         "Finds unwanted messages in the message bases of a Renegade BBS and marks them\n"
         "deleted. CONFIG is the configuration file; without it, postsift.cfg in the\n"
         "current directory is read. The path is taken whole, blanks included.\n"
         "The bases MBASES.DAT lists are searched; private mail is not, unless asked for.\n"
         "\n"
         "Options:\n"
         "  -n, --dry-run    show what would be deleted; change no file but ERRORS.LOG\n"
         "                   (and the list that --hits names)\n"
         "      --hits LIST  with --dry-run: write each unwanted message found to LIST, a\n"
         "                   new file (one that is there is refused), one line each\n"
         "      --private-mail  search the private mail base (MEMAIL.DAT) too, first, as\n"
         "                   base #0. You then read private messages on the screen, and\n"
         "                   their From, To, Subject and matched line go into DELETED.LOG,\n"
         "                   any batch transcript and a list of hits: which is why it is\n"
         "                   not the default\n"
         "      --whole-words  a listed word matches only where it stands as a whole\n"
         "                   word, with no letter or digit just before or after it (a\n"
         "                   colour code counts as a gap): SEX then finds \"SEX!\" and\n"
         "                   \"|12sex\" but not \"Sussex news\" or \"Essex\". Give the\n"
         "                   nightly job and its dry runs the same option\n"
         "      --config CONFIG  the configuration file, in place of the path (for\n"
         "                   --undelete and --delete the only way to name it)\n"
         "  -h, --help, /?   show this text\n"
         "      --version    show the program's name and version\n"
         "      --delete LIST  delete the messages whose lines are left in LIST, a list\n"
         "                   that --hits made, where each is still as it was listed\n"
         "                   (with --dry-run: only say what it would)\n"
         "      --undelete   set back the deletions of the latest run in DELETED.LOG, or\n"
         "                   every line of FILE (with --dry-run: only say what it would)\n"
         "      --run ID     with --undelete: those of the run ID (or its start) instead\n"
         "      --list       with --undelete: list the runs that DELETED.LOG (or FILE)\n"
         "                   holds, oldest first, with their ids\n"
         "  --               end of the options: what follows is CONFIG (or FILE, LIST)\n"
         "\n"
         "To review the hits at leisure before anything is deleted:\n"
         "  postsift --dry-run --hits hits.txt   list every unwanted message in hits.txt\n"
         "  (open hits.txt in an editor, delete the lines of the messages to keep, save)\n"
         "  postsift --delete hits.txt           delete those left on the list\n"
         "  postsift --undelete                  and, if need be, set them back\n"
         "\n"
         "The configuration file, one item a line, in this order:\n"
         "  the board's directory, ending with its separator (e.g. C:\\RENEGADE\\)\n"
         "  field mode: TO, FROM or BOTH (which header names are compared with the users)\n"
         "  action mode: ASK (ask before each deletion) or AUTO (delete at once)\n"
         "  a count, then that many user names (none empty, up to 36 characters)\n"
         "  a count, then that many words (in the subject or a text line; up to 25)\n"
         "  a count, then that many message base file names to pass over (up to 10)\n"
         "A count is a number from 0 to 255 (decimal, or $ and hex digits); an empty\n"
         "count line is 0. Letter case and blanks around a mode or a count are ignored.\n"
         "Any other mode or count, an empty user name or one longer than 36 characters,\n"
         "a word longer than 25 or a base name longer than 10 (blanks included: a file\n"
         "that relied on the cut must shorten the line), or a list that the file ends\n"
         "inside is refused (exit code 106) before any file of the board is opened; a\n"
         "base to skip that neither MBASES.DAT nor MEMAIL.DAT names, before any message\n"
         "is searched.\n"
         "\n"
         "Exit codes:\n"
         "  0    the scan completed, or ESC ended it\n"
         "  2    the command line was refused (nothing was read), or a file was not found\n"
         "  10   the search is incomplete: a base was passed over, or piped answers ended\n"
         "  106  the configuration was refused\n"
         "  255  broken off by " +
         std::string(host.breakWays) +
         "\n"
         "  any other: the run-time error that ended the run (its DOS or I/O error number)\n"
         "\n"
         "Every abnormal end is shown and appended to ERRORS.LOG in the current directory.\n"
         "Every run ends with its totals. With standard output not a terminal, a plain\n"
         "transcript is written, its first line naming the run (start time and process id,\n"
         "as in DELETED.LOG), with the answer given at each prompt and a line of totals\n"
         "for each base, and the run makes none of the screen's waits. Its last line, and\n"
         "the exit code:\n"
         "  End of run: completed.                                           0\n"
         "  End of run: completed; incomplete: N base(s) passed over.        10\n"
         "  End of run: ended by ESC at base #B message #M.                  0\n"
         "  End of run: ended by ESC at base #B message #M; incomplete: ...  10\n"
         "  End of run: answers ended at base #B message #M[; incomplete: ...]  10\n"
         "  End of run: error N.                                             N\n" +
         brokenOff +
         "\n"
         "A run that may delete writes each deletion to DELETED.LOG in the current\n"
         "directory (one line of TAB-separated fields, forced to disk, on a line of its\n"
         "own) before it makes it, and stops before searching when it cannot write there\n"
         "or DELETED.LOG is no regular file. --undelete reads the configuration as a scan\n"
         "does, and clears the deleted bit again only in the board's own header files and\n"
         "only where the record still passes the line's check (not after a pack); any\n"
         "other file a line names is left alone. It writes each line's outcome as it goes,\n"
         "ends on a break with its totals so far (255), writes no ERRORS.LOG, and\n"
         "exits with 10 when a line was not restored. --delete is such a run too: it\n"
         "takes only the lines of a list of hits, sets the deleted bit only where the\n"
         "record still passes the line's check, writes each deletion to DELETED.LOG\n"
         "first, as a scan does, and exits with 10 when a line was not deleted.\n";
}

std::string versionText() {
  return "postsift " POSTSIFT_VERSION "\n";
}

std::vector<DiagnosticLine> usageLines(const DiagnosticLine& problem) {
  return {DiagnosticLine("postsift: ").add(problem),
          DiagnosticLine(kSynopsis),
          DiagnosticLine(kHitsSynopsis),
          DiagnosticLine(kDeleteSynopsis),
          DiagnosticLine(kUndeleteSynopsis),
          DiagnosticLine(kListSynopsis),
          DiagnosticLine("Try 'postsift --help' for more.")};
}

std::optional<platform::EarlyEnd> earlyEndOf(const CommandOptions& options) {
  switch (options.action) {
    case CommandOptions::Action::kRun:
      return std::nullopt;
    case CommandOptions::Action::kHelp:
      return platform::EarlyEnd{0, helpText(), {}};
    case CommandOptions::Action::kVersion:
      return platform::EarlyEnd{0, versionText(), {}};
    case CommandOptions::Action::kUndelete:
    case CommandOptions::Action::kDelete:
      return std::nullopt;  // a run, which shows no screen
    case CommandOptions::Action::kRefuse:
      break;
  }
  return platform::EarlyEnd{2, "", usageLines(options.problem)};
}

platform::StartPlan startPlan(const std::vector<std::string>& arguments) {
  const CommandOptions options = parseCommandOptions(arguments);
  return {earlyEndOf(options), options.action == CommandOptions::Action::kUndelete ||
                                   options.action == CommandOptions::Action::kDelete};
}

}  // namespace postsift
