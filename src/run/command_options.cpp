/*
 * Turns the command line into a CommandOptions value and decides whether the program ends before a
 * run starts. parseCommandOptions reads the arguments twice: first to learn which of the three
 * list commands is asked for, then to fill in values and refuse what it cannot accept. A refusal
 * is an ordinary result with its own action and problem text, not an exception. earlyEndOf turns
 * help, version and refusals into an exit code with text, and startPlan joins that to whether the
 * run goes without a screen.
 */
#include "run/command_options.h"

#include <algorithm>
#include <optional>

#ifndef POSTSIFT_VERSION
#error "POSTSIFT_VERSION is set by the build"
#endif

namespace postsift {

// Shared with the rest of the program; findBoardHeaders, for one, reads privateMail from it. The
// parser returns a separate value and never writes here.
CommandOptions commandOptions;

namespace {

// None of the synopses ends in a line feed: helpText joins them with its own, and usageLines makes
// each a diagnostic line by itself.
constexpr std::string_view kSynopsis =
    "Usage: postsift [--dry-run] [--private-mail] [CONFIG | --config CONFIG]";
constexpr std::string_view kHitsSynopsis =
    "       postsift --dry-run --hits LIST [--private-mail] [CONFIG]";
constexpr std::string_view kDeleteSynopsis =
    "       postsift --delete [--dry-run] [--config CONFIG] LIST";
constexpr std::string_view kUndeleteSynopsis =
    "       postsift --undelete [--dry-run] [--config CONFIG] [--run ID] [FILE]";
constexpr std::string_view kListSynopsis = "       postsift --undelete --list [FILE]";
constexpr std::string_view kKeepSynopsis =
    "       postsift --keep [--dry-run] [--config CONFIG] [--run ID] [LIST]";

// Starts from fresh options, so nothing read before the problem was found is left in a refused
// result.
CommandOptions refused(DiagnosticLine problem) {
  CommandOptions options;
  options.action = CommandOptions::Action::kRefuse;
  options.problem = std::move(problem);
  return options;
}

// A slash and letters only: a switch in a DOS user's hand (/N, /AUTO), never a file name.
bool looksLikeSlashSwitch(const std::string& argument) {
  // The size test keeps a lone "/" a path, since all_of is true for an empty range. "/tmp" would
  // pass as a switch, which is why the caller asks host.slashSwitches first; "/tmp/x" does not,
  // because of its second slash.
  return argument.size() > 1 && argument[0] == '/' &&
         std::all_of(argument.begin() + 1, argument.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// The options whose value is the next argument, whatever it looks like.
bool takesValue(const std::string& argument) {
  // Both passes of the parser rely on this one list. If they disagreed, the value in "--config
  // --delete" could be taken for the command --delete in one pass and for a path in the other.
  return argument == "--config" || argument == "--run" || argument == "--hits";
}

}  // namespace

// Problems are reported in a fixed order: two commands together, then the first bad argument from
// left to right, then combinations that make no sense. Help and version are answered between the
// last two, so "--list --help" shows the help although --list alone is refused, while "--help
// --bogus" is refused.
CommandOptions parseCommandOptions(const std::vector<std::string>& arguments,
                                   const platform::HostWords& host) {
  CommandOptions options;
  bool help = false;
  bool version = false;
  // Looked for first: they say what the path is, for a refusal that may come before them.
  bool undelete = false;
  bool deleteList = false;
  bool keep = false;
  // Stops at "--", after which a word such as --delete is a path. An option whose value is missing
  // at the end just ends this loop; the second pass reports it.
  for (std::size_t i = 0; i < arguments.size() && arguments[i] != "--"; ++i) {
    if (takesValue(arguments[i]))
      ++i;  // its value, whatever it is
    else if (arguments[i] == "--undelete")
      undelete = true;
    else if (arguments[i] == "--delete")
      deleteList = true;
    else if (arguments[i] == "--keep")
      keep = true;
  }
  // Flags rather than occurrences are added up, so "--keep --keep" counts as one command. With all
  // three given, the message names --undelete and --delete.
  if (int{undelete} + int{deleteList} + int{keep} > 1) {
    return refused(DiagnosticLine(undelete && deleteList ? "--undelete and --delete"
                                  : undelete             ? "--undelete and --keep"
                                                         : "--delete and --keep")
                       .program(" together: one at a time"));
  }
  const bool lineCommand = undelete || deleteList || keep;
  // Names the one path in messages about it, which is why the command must be known before any
  // path is read.
  const std::string noun = undelete     ? "journal path"
                           : deleteList ? "hits list path"
                           : keep       ? "list path"
                                        : "configuration path";
  // The one path, the configuration named by --config, the run --run names and the list --hits
  // makes; set when given.
  std::optional<std::string> path, config, run, hits;
  bool list = false;
  // Fills a slot once and returns the problem, or nothing when the value was taken. For "a.cfg
  // --config b.cfg" the second call finds the slot filled and reports more than one configuration
  // path: 'a.cfg' and 'b.cfg'; the same value given twice is refused too. As empty values never
  // get in, an empty string in the finished options means the value was not given.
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
    // Once "--" has been seen, each argument goes straight to the path slot, a second "--"
    // included.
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
      // The first pass has already noted these; they are skipped here so that they do not end up
      // as unknown options.
      if (argument == "--undelete" || argument == "--delete" || argument == "--keep") continue;
      if (argument == "--list") {
        list = true;
        continue;
      }
      // The reference `argument` stays on the option while `i` moves on to its value, so the
      // comparisons below still see the option's name.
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
          problem = take(lineCommand ? config : path, arguments[i], "configuration path");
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
    // Reached by file names, a lone "-" and everything after "--". A second one is refused, so a
    // path with blanks must arrive as a single argument.
    if (auto problem = take(path, argument, noun)) return refused(*problem);
  }
  // With --undelete the one path is the journal, with --delete the list, wherever the option
  // stands.
  if (lineCommand) {
    (undelete     ? options.journalPath
     : deleteList ? options.deleteListPath
                  : options.keepListPath) = path.value_or("");
    // With a command the positional path is already spoken for, so the configuration can come from
    // --config alone.
    options.configPath = config.value_or("");
  } else {
    options.configPath = path.value_or("");
  }
  // Copied before the checks below, so help and version results carry these values too.
  options.listRuns = list;
  options.runGiven = run.has_value();
  options.runWanted = run.value_or("");
  options.hitsPath = hits.value_or("");
  // Help wins when --version is given as well, whatever their order.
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
  // From here on each check may lean on those before it: past this one, --list implies --undelete.
  if (list && !undelete) return refused(Line("--list is an option of --undelete"));
  if (run && !undelete && !keep)
    return refused(Line("--run is an option of --undelete and --keep"));
  if (list && run)
    return refused(Line("--list and --run together: --list shows the runs, --run sets one back"));
  // Only the first clash is named, in the order --dry-run, --config, --private-mail. A positional
  // path is allowed, as it is the journal to list.
  if (list && (options.dryRun || config || options.privateMail))
    return refused(Line("--list reads the journal alone and changes nothing: ")
                       .program(options.dryRun ? "--dry-run"
                                : config       ? "--config"
                                               : "--private-mail")
                       .program(" means nothing with it"));
  // Comes out as "--keep" even when no command was given, so it may be used only where lineCommand
  // is true.
  const std::string_view command = undelete ? "--undelete" : deleteList ? "--delete" : "--keep";
  if (hits && lineCommand)
    return refused(Line("--hits is an option of a scan's dry run, not of ").program(command));
  // The check above has ruled out the commands, so only a scan gets here.
  if (hits && !options.dryRun)
    return refused(Line("--hits needs --dry-run: only a dry run makes a list of hits"));
  if (options.wholeWords && lineCommand)
    return refused(Line("--whole-words is an option of a scan: ")
                       .program(command)
                       .program(" matches no words"));
  if (deleteList && !path)
    return refused(Line("--delete needs the path of a dry run's list of hits"));
  // Either source will do, and both together are accepted.
  if (keep && !path && !run) {
    return refused(
        Line("--keep needs a list (of a dry run, or lines of DELETED.LOG), or --run "
             "and a run of DELETED.LOG"));
  }
  // With none of the three the action keeps its default. The checks above must come first, because
  // refused() discards everything set so far.
  if (undelete) {
    options.action = CommandOptions::Action::kUndelete;
  } else if (deleteList) {
    options.action = CommandOptions::Action::kDelete;
  } else if (keep) {
    options.action = CommandOptions::Action::kKeep;
  }
  return options;
}

// The options and exit codes are written out by hand here, apart from the parser and earlyEndOf,
// so a change there has to be repeated in this text. Only the ways to break off a run, under code
// 255, come from the host.
std::string helpText(const platform::HostWords& host) {
  return std::string(kSynopsis) + "\n" + std::string(kHitsSynopsis) + "\n" +
         std::string(kDeleteSynopsis) + "\n" + std::string(kUndeleteSynopsis) + "\n" +
         std::string(kListSynopsis) + "\n" + std::string(kKeepSynopsis) +
         "\n\n"
         "Finds unwanted messages in the message bases of a Renegade BBS and marks them\n"
         "deleted. CONFIG is the configuration file; without it, postsift.cfg in the\n"
         "current directory is read. The path is taken whole, blanks included.\n"
         "The bases MBASES.DAT lists are searched; private mail is not, unless asked for.\n"
         "\n"
         "Options:\n"
         "  -n, --dry-run      show what would be deleted; change no file but ERRORS.LOG\n"
         "                     (and the list that --hits names)\n"
         "      --hits LIST    with --dry-run: write each unwanted message found to LIST,\n"
         "                     a new file, one line each\n"
         "      --private-mail search the private mail base too: you then read private\n"
         "                     mail, and its lines go into DELETED.LOG and the list\n"
         "      --whole-words  a word matches only as a whole word: SEX finds \"SEX!\",\n"
         "                     not \"Sussex news\"; give the nightly job the same option\n"
         "      --config CONFIG  the configuration file, in place of the path (for\n"
         "                     --undelete and --delete the only way to name it)\n"
         "      --delete LIST  delete the messages whose lines are left in LIST, where\n"
         "                     each is still as it was listed\n"
         "      --undelete     set back the latest run's deletions in DELETED.LOG, or\n"
         "                     every line of FILE\n"
         "      --run ID       with --undelete, --keep: the run ID (or its start)\n"
         "      --list         with --undelete: list the runs of DELETED.LOG (or FILE)\n"
         "      --keep LIST    keep the messages of LIST's lines (or of a run, --run)\n"
         "                     from every later run: KEEP.LOG holds them\n"
         "  -h, --help, /?     show this text\n"
         "      --version      show the program's name and version\n"
         "  --                 end of the options: what follows is CONFIG (or FILE, LIST)\n"
         "With --dry-run, --delete, --undelete and --keep only say what they would do.\n"
         "\n"
         "Exit codes:\n"
         "  0    the scan completed, or ESC ended it; every line deleted or restored\n"
         "  2    the command line was refused (nothing was read), or a file was not found\n"
         "  10   the search is incomplete: a base was passed over, or piped answers\n"
         "       ended; or a line of --delete, --undelete or --keep was left alone\n"
         "  106  the configuration, or a KEEP.LOG line not understood, was refused\n"
         "  255  broken off by " +
         std::string(host.breakWays) +
         "\n"
         "  other  the run-time error that ended the run (its DOS or I/O error number)\n"
         "Every abnormal end is shown and appended to ERRORS.LOG in the current folder.\n"
         "\n"
         "The configuration's lines, DELETED.LOG, a run's last lines and the rest are in\n"
         "the manual: man postsift (on Windows, POSTSIFT.DOC).\n";
}

// The version is joined to its neighbours as adjacent string literals, so the build must define
// POSTSIFT_VERSION with its quotes.
std::string versionText() {
  return "postsift " POSTSIFT_VERSION "\n";
}

// The problem comes first, behind the program's name, so that the reason for the refusal leads the
// usage lines.
std::vector<DiagnosticLine> usageLines(const DiagnosticLine& problem) {
  return {DiagnosticLine("postsift: ").add(problem),
          DiagnosticLine(kSynopsis),
          DiagnosticLine(kHitsSynopsis),
          DiagnosticLine(kDeleteSynopsis),
          DiagnosticLine(kUndeleteSynopsis),
          DiagnosticLine(kListSynopsis),
          DiagnosticLine(kKeepSynopsis),
          DiagnosticLine("Try 'postsift --help' for more.")};
}

// No value means that the program goes on to a run. Help and version end with code 0 and text for
// standard output; a refusal leaves that text empty and hands over diagnostic lines with code 2.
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
    case CommandOptions::Action::kKeep:
      return std::nullopt;  // a run, which shows no screen
    // Leaves the switch for the return below it, so a refusal is also what an action matching no
    // case would get.
    case CommandOptions::Action::kRefuse:
      break;
  }
  return platform::EarlyEnd{2, "", usageLines(options.problem)};
}

// The second member is true for the three commands that run without a screen. It goes by the final
// action, not by the words given: "--undelete --help" has the action kHelp, so it yields an early
// end and false. The parsed options are used for the plan alone and are not stored in
// commandOptions.
platform::StartPlan startPlan(const std::vector<std::string>& arguments) {
  const CommandOptions options = parseCommandOptions(arguments);
  return {earlyEndOf(options), options.action == CommandOptions::Action::kUndelete ||
                                   options.action == CommandOptions::Action::kDelete ||
                                   options.action == CommandOptions::Action::kKeep};
}

}  // namespace postsift
