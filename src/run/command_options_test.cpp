/*
 * Checks the command line's parser through its public functions, without starting a run. Most
 * tests are tables: each row gives the arguments and the expected action, fields and refusal text,
 * and a loop parses the row and compares. Some of them share one row type and one checking
 * function, which is told which path field to look at; the others have their own row type for
 * fields that one lacks. The tests of early ends go through startPlan instead, so they cover exit
 * codes, output streams and whether a run shows a screen. The tests share no state, so their order
 * does not matter.
 */
#include "run/command_options.h"

#include <gtest/gtest.h>

namespace postsift {
namespace {

using Action = CommandOptions::Action;
using Arguments = std::vector<std::string>;

// What `arguments` parse to; `path` is the one the test looks at, the configuration's or the
// journal's.
struct Parsed {
  // Without the program name, as parseCommandOptions takes them.
  Arguments arguments;
  // A refused row expects kRefuse here, whatever command its arguments also name.
  Action action;
  // Expected false in the refused rows even where -n was given, as in `--undelete --list -n`: a
  // refusal does not carry over what was read before it.
  bool dryRun;
  // Expected empty in the refused rows, also where a good path came first: `my.cfg --bogus` leaves
  // no configuration path behind.
  std::string path;
  // The whole text of the refusal, without the "postsift: " that the early end puts before it;
  // empty for a row that is not refused.
  std::string problem;
};

// `path` is a pointer to a member, so one function serves the tables about the configuration and
// those about the journal. The path field not chosen goes unchecked, so a table that needs both
// must check the other separately.
void expectParsed(const Parsed& c, std::string CommandOptions::*path) {
  // The rows run in a loop and a failure would name the same source line for each of them; the
  // trace adds the arguments of the row that failed.
  SCOPED_TRACE(::testing::PrintToString(c.arguments));
  // Parsed with the default words of the host the test runs on, so a row here has to mean the same
  // on Linux and on Windows. Arguments such as /N, which differ, belong in the test that names the
  // host itself.
  const CommandOptions options = parseCommandOptions(c.arguments);
  EXPECT_EQ(options.action, c.action);
  EXPECT_EQ(options.dryRun, c.dryRun);
  EXPECT_EQ(options.*path, c.path);
  // Compared in accepted rows too, so an accepted command line that still carries a problem text
  // fails.
  EXPECT_EQ(options.problem.text(), c.problem);
}

// Pins the precedence as well as the single options: a refusal beats help, and help beats version,
// in whichever order they stand. `--version --help` gives the help, and `--help --bogus` is
// refused.
TEST(CommandOptionsTest, WhatTheArgumentsAskFor) {
  // The near misses matter as much as the plain cases. A lone "-" is a path, letters are case
  // sensitive (-N is unknown), short options are not bundled (-nh is unknown), and blanks around a
  // path are kept. After "--" even "--help" is a path.
  const Parsed cases[] = {
      {{}, Action::kRun, false, "", ""},
      {{"my.cfg"}, Action::kRun, false, "my.cfg", ""},
      {{"/srv/my bbs/postsift.cfg"}, Action::kRun, false, "/srv/my bbs/postsift.cfg", ""},
      {{" lead and trail "}, Action::kRun, false, " lead and trail ", ""},
      {{"C:\\BBS\\POSTSIFT.CFG"}, Action::kRun, false, "C:\\BBS\\POSTSIFT.CFG", ""},
      {{"--dry-run"}, Action::kRun, true, "", ""},
      {{"-n", "my.cfg"}, Action::kRun, true, "my.cfg", ""},
      {{"my.cfg", "--dry-run"}, Action::kRun, true, "my.cfg", ""},  // honoured after the path
      {{"-"}, Action::kRun, false, "-", ""},
      {{"--", "-n"}, Action::kRun, false, "-n", ""},
      {{"-n", "--", "--help"}, Action::kRun, true, "--help", ""},
      {{"--help"}, Action::kHelp, false, "", ""},
      {{"-h"}, Action::kHelp, false, "", ""},
      {{"/?"}, Action::kHelp, false, "", ""},
      {{"my.cfg", "-h"}, Action::kHelp, false, "my.cfg", ""},
      {{"--version", "--help"}, Action::kHelp, false, "", ""},
      {{"--version"}, Action::kVersion, false, "", ""},
      {{"--bogus"}, Action::kRefuse, false, "", "unknown option '--bogus'"},
      {{"-N"}, Action::kRefuse, false, "", "unknown option '-N'"},
      {{"-nh"}, Action::kRefuse, false, "", "unknown option '-nh'"},
      {{"--dry-run=yes"}, Action::kRefuse, false, "", "unknown option '--dry-run=yes'"},
      {{"my.cfg", "--bogus"}, Action::kRefuse, false, "", "unknown option '--bogus'"},
      {{"--help", "--bogus"}, Action::kRefuse, false, "", "unknown option '--bogus'"},
      {{"a.cfg", "b.cfg"},
       Action::kRefuse,
       false,
       "",
       "more than one configuration path: 'a.cfg' and 'b.cfg'"},
      {{"a.cfg", "--", "b.cfg"},
       Action::kRefuse,
       false,
       "",
       "more than one configuration path: 'a.cfg' and 'b.cfg'"},
      {{""}, Action::kRefuse, false, "", "empty configuration path"},
      {{"/?", ""}, Action::kRefuse, false, "", "empty configuration path"},
  };
  for (const Parsed& c : cases) expectParsed(c, &CommandOptions::configPath);
}

// Where switches are written with a slash, a slash and letters is one, refused as unknown; on
// Linux it is a path like any other. "/?" asks for the help on both.
TEST(CommandOptionsTest, ASlashAndLettersIsASwitchWhereTheHostWritesThemSo) {
  // Each row is parsed twice, once with each host's words, so both behaviours are tested on either
  // system.
  struct Case {
    Arguments arguments;
    // True only for a slash followed by nothing but letters, outside the reach of "--". So /N and
    // /auto are refused, while /N.CFG (a dot), /1 (a digit), a bare slash and /srv/bbs.cfg (a
    // second slash) stay paths.
    bool refusedOnWindows;
  } cases[] = {
      {{"/N"}, true},  {{"/auto"}, true}, {{"-n", "/N"}, true},  {{"/N.CFG"}, false},
      {{"/1"}, false}, {{"/"}, false},    {{"--", "/N"}, false}, {{"/srv/bbs.cfg"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandOptions onLinux = parseCommandOptions(c.arguments, platform::kPosixWords);
    // Holds for each row: with the POSIX words a leading slash marks no switch here.
    EXPECT_EQ(onLinux.action, Action::kRun);
    const CommandOptions onWindows = parseCommandOptions(c.arguments, platform::kWindowsWords);
    if (c.refusedOnWindows) {
      EXPECT_EQ(onWindows.action, Action::kRefuse);
      // The switch must be the last argument of a refused row, since the message is built from it:
      // `-n /N` expects "unknown option '/N'".
      EXPECT_EQ(onWindows.problem.text(), "unknown option '" + c.arguments.back() + "'");
    } else {
      EXPECT_EQ(onWindows.action, Action::kRun);
      // The path is compared with what the POSIX words gave, so a host may decide whether an
      // argument is a path but not change its text.
      EXPECT_EQ(onWindows.configPath, onLinux.configPath);
    }
  }
  // Apart from the table above, because "/?" is the help under both sets of words and would fail
  // the table's expectation of a run.
  for (const platform::HostWords& host : {platform::kPosixWords, platform::kWindowsWords}) {
    EXPECT_EQ(parseCommandOptions({"/?"}, host).action, Action::kHelp);
  }
}

// The help names a break as the host makes one; Windows' names no signal.
TEST(CommandOptionsTest, TheHelpSpeaksTheHostsWords) {
  const std::string linux = helpText(platform::kPosixWords);
  const std::string windows = helpText(platform::kWindowsWords);
  // The newlines at both ends pin the whole line with its column spacing, so extra words on it
  // fail the test too.
  EXPECT_NE(linux.find("\n  255  broken off by Ctrl-C or a signal to stop\n"), std::string::npos);
  EXPECT_NE(windows.find("\n  255  broken off by Ctrl-C or Ctrl-Break\n"), std::string::npos);
  // Checked over the whole Windows text, not just the line for 255, so a mention of a signal
  // anywhere in it fails.
  for (const char* signal : {"signal", "SIGTERM", "SIGHUP"}) {
    EXPECT_EQ(windows.find(signal), std::string::npos) << signal;
  }
}

// Asks startPlan rather than earlyEndOf, so that the arguments take the whole way from parsing to
// the end handed to the host. An empty result means that a run follows.
std::optional<platform::EarlyEnd> earlyEnd(const Arguments& arguments) {
  return startPlan(arguments).end;
}

// Help and version go to standard output with exit code 0; a refusal goes to standard error with
// exit code 2 and leaves standard output empty.
TEST(CommandOptionsTest, EarlyEndsAndTheirStreams) {
  EXPECT_FALSE(earlyEnd({}).has_value());
  EXPECT_FALSE(earlyEnd({"-n", "my.cfg"}).has_value());
  // An undelete is a run too, one that shows no screen; a scan shows one.
  for (const Arguments& arguments : {Arguments{"--undelete"}, Arguments{"-n", "--undelete", "x"}}) {
    EXPECT_FALSE(earlyEnd(arguments).has_value());
    // The dry run of an undelete is plain as well: -n does not bring the screen back.
    EXPECT_TRUE(startPlan(arguments).plainLines);
  }
  EXPECT_FALSE(startPlan({"my.cfg"}).plainLines);
  // Help wins over --undelete, so there is no undelete to run and the plan does not ask for plain
  // lines.
  EXPECT_FALSE(startPlan({"--undelete", "--help"}).plainLines);

  const auto help = earlyEnd({"--help"});
  // ASSERT rather than EXPECT: the lines below dereference `help`, which must not happen when it
  // is empty.
  ASSERT_TRUE(help.has_value());
  EXPECT_EQ(help->exitCode, 0);
  EXPECT_EQ(help->standardOutput, helpText());
  EXPECT_TRUE(help->standardError.empty());
  // The usage, the options and the exit codes; the rest is the manual's.
  for (const char* part :
       {"Usage: postsift [--dry-run] [--private-mail] [CONFIG | --config CONFIG]",
        "--dry-run",
        "--config",
        "--version",
        "Exit codes:",
        "\n  10   the search is incomplete",
        "\n  106  the configuration, or a KEEP.LOG line not understood, was refused",
        "\n  255  ",
        "ERRORS.LOG in the current folder",
        "--undelete",
        "DELETED.LOG",
        "--private-mail",
        "--hits LIST",
        "--delete LIST",
        "--run ID",
        "--list",
        "--whole-words",
        "--keep LIST",
        "KEEP.LOG",
        "\"Sussex news\"",
        "nightly job the same option",
        "man postsift",
        "POSTSIFT.DOC"}) {
    // Each part is looked for by itself, so the order of the help's sections is free. Parts that
    // begin with a newline must stand at the start of a line, with the spacing given.
    EXPECT_NE(help->standardOutput.find(part), std::string::npos) << part;
  }
  // The configuration's format and a run's last lines are the manual's alone.
  for (const char* part : {"field mode:", "End of run:"}) {
    EXPECT_EQ(help->standardOutput.find(part), std::string::npos) << part;
  }
  // It fits a console of 80 columns, a line short of its width, within 50 lines.
  std::size_t helpLines = 0;
  // Walks the text line by line. `end` has no value at first, but the body sets it before the step
  // uses it. For "ab\ncd\n" the pairs of start and end are 0 and 2, then 3 and 5; start 6 equals
  // the size and ends the loop after two lines.
  for (std::size_t start = 0, end; start < help->standardOutput.size(); start = end + 1) {
    end = help->standardOutput.find('\n', start);
    // The last line must end with a newline too. Leaving the test here also keeps the loop finite:
    // npos + 1 wraps to 0, and the walk would begin again from the top.
    ASSERT_NE(end, std::string::npos);
    // The length is without the newline and counts bytes, which are columns only as long as the
    // help keeps to one byte per character. A line of exactly 79 still passes.
    EXPECT_LE(end - start, 79u) << help->standardOutput.substr(start, end - start);
    ++helpLines;
  }
  EXPECT_LE(helpLines, 50u);

  const auto version = earlyEnd({"--version"});
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->exitCode, 0);
  // The version is written out here, so a change of version number has to change this line as
  // well.
  EXPECT_EQ(version->standardOutput, "postsift 2.60\n");

  const auto refusal = earlyEnd({"a.cfg", "b.cfg"});
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->exitCode, 2);
  EXPECT_EQ(refusal->standardOutput, "");
  std::string lines;
  // The lines are joined with a newline after each, so one comparison checks their texts, their
  // number and their order.
  for (const DiagnosticLine& line : refusal->standardError) lines += line.text() + "\n";
  EXPECT_EQ(lines,
            "postsift: more than one configuration path: 'a.cfg' and 'b.cfg'\n"
            "Usage: postsift [--dry-run] [--private-mail] [CONFIG | --config CONFIG]\n"
            "       postsift --dry-run --hits LIST [--private-mail] [CONFIG]\n"
            "       postsift --delete [--dry-run] [--config CONFIG] LIST\n"
            "       postsift --undelete [--dry-run] [--config CONFIG] [--run ID] [FILE]\n"
            "       postsift --undelete --list [FILE]\n"
            "       postsift --keep [--dry-run] [--config CONFIG] [--run ID] [LIST]\n"
            "Try 'postsift --help' for more.\n");
}

// What a bare path means is settled after all arguments are seen: `a.log b.log --undelete`
// complains of journal paths although --undelete comes last. With --undelete the configuration can
// be named only by --config.
TEST(CommandOptionsTest, WithUndeleteThePathIsTheJournal) {
  const Parsed cases[] = {
      {{"--undelete"}, Action::kUndelete, false, "", ""},
      {{"--undelete", "mine.log"}, Action::kUndelete, false, "mine.log", ""},
      {{"mine.log", "--undelete"}, Action::kUndelete, false, "mine.log", ""},
      {{"--undelete", "-n"}, Action::kUndelete, true, "", ""},
      {{"--dry-run", "--undelete", "--", "-x.log"}, Action::kUndelete, true, "-x.log", ""},
      {{"--undelete", "--help"}, Action::kHelp, false, "", ""},
      {{"--undelete", "a.log", "b.log"},
       Action::kRefuse,
       false,
       "",
       "more than one journal path: 'a.log' and 'b.log'"},
      {{"a.log", "b.log", "--undelete"},
       Action::kRefuse,
       false,
       "",
       "more than one journal path: 'a.log' and 'b.log'"},
      {{"--undelete", ""}, Action::kRefuse, false, "", "empty journal path"},
      {{"--", "--undelete"}, Action::kRun, false, "", ""},  // a configuration of that name
      {{"--undelete", "--config", "board.cfg", "mine.log"},
       Action::kUndelete,
       false,
       "mine.log",
       ""},
  };
  for (const Parsed& c : cases) expectParsed(c, &CommandOptions::journalPath);
  // The table looks at the journal's path alone. This shows where the name after "--" went: it is
  // the configuration's path, not the command.
  EXPECT_EQ(parseCommandOptions({"--", "--undelete"}).configPath, "--undelete");
  // The journal's path must not land in configPath as well, or the undelete would take the journal
  // for its configuration.
  EXPECT_EQ(parseCommandOptions({"--undelete", "mine.log"}).configPath, "");
}

// --list and --run may stand before the --undelete they belong to, so whether they fit can be
// judged only at the end of the arguments. Help still wins over an otherwise valid listing.
TEST(CommandOptionsTest, ListAndRunAreOptionsOfTheUndelete) {
  // --run takes the next argument unseen: in `--undelete --run --list mine.log` the id is
  // "--list", no listing is asked for, and mine.log is the journal. An id may also be just the
  // beginning of a date and time, since parsing does not judge it.
  const Parsed cases[] = {
      {{"--undelete", "--list"}, Action::kUndelete, false, "", ""},
      {{"--list", "--undelete", "mine.log"}, Action::kUndelete, false, "mine.log", ""},
      {{"--undelete", "--run", "2027-01-03 04:00:01.237 pid 4242"},
       Action::kUndelete,
       false,
       "",
       ""},
      // Its id whatever it looks like, and the journal after it.
      {{"--undelete", "--run", "--list", "mine.log"}, Action::kUndelete, false, "mine.log", ""},
      {{"--undelete", "-n", "--run", "2027-01-03"}, Action::kUndelete, true, "", ""},
      {{"--undelete", "--run"},
       Action::kRefuse,
       false,
       "",
       "--run needs a run's id (postsift --undelete --list shows them)"},
      {{"--undelete", "--run", ""}, Action::kRefuse, false, "", "empty run id"},
      {{"--undelete", "--run", "a", "--run", "b"},
       Action::kRefuse,
       false,
       "",
       "more than one run id: 'a' and 'b'"},
      {{"--list"}, Action::kRefuse, false, "", "--list is an option of --undelete"},
      {{"--run", "x", "my.cfg"},
       Action::kRefuse,
       false,
       "",
       "--run is an option of --undelete and --keep"},
      {{"--undelete", "--list", "--run", "x"},
       Action::kRefuse,
       false,
       "",
       "--list and --run together: --list shows the runs, --run sets one back"},
      {{"--undelete", "--list", "-n"},
       Action::kRefuse,
       false,
       "",
       "--list reads the journal alone and changes nothing: --dry-run means nothing with it"},
      {{"--undelete", "--list", "--config", "my.cfg"},
       Action::kRefuse,
       false,
       "",
       "--list reads the journal alone and changes nothing: --config means nothing with it"},
      {{"--undelete", "--list", "--help"}, Action::kHelp, false, "", ""},
  };
  for (const Parsed& c : cases) expectParsed(c, &CommandOptions::journalPath);
  // The table's row type has no fields for the listing or the run id, so these are checked here,
  // each with the other expected off.
  const CommandOptions listing = parseCommandOptions({"--undelete", "--list"});
  EXPECT_TRUE(listing.listRuns);
  EXPECT_FALSE(listing.runGiven);
  const CommandOptions one = parseCommandOptions({"--run", "2027-01-03 04:00", "--undelete"});
  EXPECT_FALSE(one.listRuns);
  EXPECT_TRUE(one.runGiven);
  // The id is kept as one argument with its blank, exactly as given.
  EXPECT_EQ(one.runWanted, "2027-01-03 04:00");
}

// --hits takes a path as its own value, while --delete takes the bare path. So `hits.txt --delete`
// is valid with the path first, and --config is needed to name a configuration beside it.
TEST(CommandOptionsTest, HitsListsADryRunAndDeleteTakesTheListAsItsPath) {
  const struct {
    Arguments arguments;
    Action action;
    // Three separate path fields, so a path that lands in the wrong one shows up: a row for
    // --delete expects `hits` empty and the path in `list`.
    std::string hits, list, config, problem;
  } cases[] = {
      {{"--dry-run", "--hits", "hits.txt"}, Action::kRun, "hits.txt", "", "", ""},
      {{"my.cfg", "--hits", "-odd.txt", "-n"}, Action::kRun, "-odd.txt", "", "my.cfg", ""},
      {{"--hits", "hits.txt"},
       Action::kRefuse,
       "",
       "",
       "",
       "--hits needs --dry-run: only a dry run makes a list of hits"},
      {{"-n", "--hits"}, Action::kRefuse, "", "", "", "--hits needs the path of the list to make"},
      {{"-n", "--hits", ""}, Action::kRefuse, "", "", "", "empty hits list path"},
      {{"--undelete", "-n", "--hits", "h.txt"},
       Action::kRefuse,
       "",
       "",
       "",
       "--hits is an option of a scan's dry run, not of --undelete"},
      {{"--delete", "hits.txt"}, Action::kDelete, "", "hits.txt", "", ""},
      {{"hits.txt", "--delete", "-n", "--config", "b.cfg"},
       Action::kDelete,
       "",
       "hits.txt",
       "b.cfg",
       ""},
      {{"--delete"},
       Action::kRefuse,
       "",
       "",
       "",
       "--delete needs the path of a dry run's list of hits"},
      {{"--delete", "a.txt", "b.txt"},
       Action::kRefuse,
       "",
       "",
       "",
       "more than one hits list path: 'a.txt' and 'b.txt'"},
      {{"--delete", "--undelete", "a.txt"},
       Action::kRefuse,
       "",
       "",
       "",
       "--undelete and --delete together: one at a time"},
      {{"--delete", "-n", "--hits", "h.txt", "a.txt"},
       Action::kRefuse,
       "",
       "",
       "",
       "--hits is an option of a scan's dry run, not of --delete"},
      {{"--delete", "--run", "x", "a.txt"},
       Action::kRefuse,
       "",
       "",
       "",
       "--run is an option of --undelete and --keep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandOptions options = parseCommandOptions(c.arguments);
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(options.hitsPath, c.hits);
    EXPECT_EQ(options.deleteListPath, c.list);
    EXPECT_EQ(options.configPath, c.config);
    EXPECT_EQ(options.problem.text(), c.problem);
  }
  // A deletion of a list, as an undelete, is a run that shows no screen.
  EXPECT_TRUE(startPlan({"--delete", "hits.txt"}).plainLines);
  // A dry run that makes a list is still a scan and keeps its screen.
  EXPECT_FALSE(startPlan({"--dry-run", "--hits", "hits.txt"}).plainLines);
}

// The option goes with a scan alone, because the other commands work from lines already listed and
// match no words. Its place among the arguments is free.
TEST(CommandOptionsTest, WholeWordsIsAnOptionOfAScanAndItsDryRun) {
  const struct {
    Arguments arguments;
    Action action;
    // Stays true beside --help, which is no refusal, but is false in the refused rows even where
    // the option was given and recognised.
    bool wholeWords;
    std::string problem;
  } cases[] = {
      {{"--whole-words"}, Action::kRun, true, ""},
      {{"my.cfg", "--whole-words", "-n"}, Action::kRun, true, ""},
      {{"-n", "--hits", "h.txt", "--whole-words"}, Action::kRun, true, ""},
      {{"--whole-words", "--private-mail", "--config", "my.cfg"}, Action::kRun, true, ""},
      {{"my.cfg"}, Action::kRun, false, ""},
      {{"--", "--whole-words"}, Action::kRun, false, ""},  // a configuration of that name
      {{"--whole-words", "--help"}, Action::kHelp, true, ""},
      {{"--whole-words=yes"}, Action::kRefuse, false, "unknown option '--whole-words=yes'"},
      {{"--delete", "hits.txt", "--whole-words"},
       Action::kRefuse,
       false,
       "--whole-words is an option of a scan: --delete matches no words"},
      {{"--whole-words", "-n", "--delete", "hits.txt"},
       Action::kRefuse,
       false,
       "--whole-words is an option of a scan: --delete matches no words"},
      {{"--undelete", "--whole-words"},
       Action::kRefuse,
       false,
       "--whole-words is an option of a scan: --undelete matches no words"},
      {{"--undelete", "--list", "--whole-words"},
       Action::kRefuse,
       false,
       "--whole-words is an option of a scan: --undelete matches no words"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandOptions options = parseCommandOptions(c.arguments);
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(options.wholeWords, c.wholeWords);
    EXPECT_EQ(options.problem.text(), c.problem);
  }
}

// --config and a bare path fill the same field in a scan, so the two together count as two paths,
// just as --config given twice does. With --undelete the bare path is the journal's, and both can
// be given.
TEST(CommandOptionsTest, ConfigNamesTheConfigurationForAScanAndAnUndelete) {
  // The argument after --config is its value whatever it looks like: `--config --undelete` is a
  // scan with a configuration of that name. After "--", in turn, --config is itself a path, and
  // the "x" behind it is a second one.
  const Parsed cases[] = {
      {{"--config", "my.cfg"}, Action::kRun, false, "my.cfg", ""},
      {{"-n", "--config", "-odd.cfg"}, Action::kRun, true, "-odd.cfg", ""},  // whatever follows
      {{"--config", "--undelete"}, Action::kRun, false, "--undelete", ""},
      {{"--undelete", "--config", "my.cfg"}, Action::kUndelete, false, "my.cfg", ""},
      {{"--config", "my.cfg", "--undelete", "x.log"}, Action::kUndelete, false, "my.cfg", ""},
      {{"--config"}, Action::kRefuse, false, "", "--config needs the configuration's path"},
      {{"--config", ""}, Action::kRefuse, false, "", "empty configuration path"},
      // In place of the path argument, never beside it.
      {{"a.cfg", "--config", "b.cfg"},
       Action::kRefuse,
       false,
       "",
       "more than one configuration path: 'a.cfg' and 'b.cfg'"},
      {{"--config", "a.cfg", "--config", "b.cfg"},
       Action::kRefuse,
       false,
       "",
       "more than one configuration path: 'a.cfg' and 'b.cfg'"},
      {{"--undelete", "--config", "a.cfg", "--config", "b.cfg"},
       Action::kRefuse,
       false,
       "",
       "more than one configuration path: 'a.cfg' and 'b.cfg'"},
      {{"--", "--config", "x"},
       Action::kRefuse,
       false,
       "",
       "more than one configuration path: '--config' and 'x'"},
  };
  // The journal's path in the row with x.log is not looked at here; the undelete tests cover it.
  for (const Parsed& c : cases) expectParsed(c, &CommandOptions::configPath);
}

// --keep takes a list, or the lines of one run of DELETED.LOG, and the options of the commands
// that act on lines; nothing of a scan's.
TEST(CommandOptionsTest, KeepTakesAListOrARunOfTheJournal) {
  // --keep needs a list or a run, and may have both: in `--keep old.log --run x` the path is the
  // file and x the run looked for.
  const struct {
    Arguments arguments;
    Action action;
    // `problem` is compared in the refused rows and the other three fields in the accepted ones.
    std::string list, config, run, problem;
  } cases[] = {
      {{"--keep", "keep.txt"}, Action::kKeep, "keep.txt", "", "", ""},
      {{"keep.txt", "--keep", "-n", "--config", "b.cfg"},
       Action::kKeep,
       "keep.txt",
       "b.cfg",
       "",
       ""},
      {{"--keep", "--run", "2027-01-03"}, Action::kKeep, "", "", "2027-01-03", ""},
      {{"--keep", "old.log", "--run", "x"}, Action::kKeep, "old.log", "", "x", ""},
      {{"--keep", "--", "--run"}, Action::kKeep, "--run", "", "", ""},
      {{"--keep"},
       Action::kRefuse,
       "",
       "",
       "",
       "--keep needs a list (of a dry run, or lines of DELETED.LOG), or --run and a run of "
       "DELETED.LOG"},
      {{"--keep", "a.txt", "b.txt"},
       Action::kRefuse,
       "",
       "",
       "",
       "more than one list path: 'a.txt' and 'b.txt'"},
      {{"--keep", "a.txt", "--whole-words"},
       Action::kRefuse,
       "",
       "",
       "",
       "--whole-words is an option of a scan: --keep matches no words"},
      {{"--keep", "a.txt", "--delete"},
       Action::kRefuse,
       "",
       "",
       "",
       "--delete and --keep together: one at a time"},
      {{"--undelete", "--keep", "--run", "x"},
       Action::kRefuse,
       "",
       "",
       "",
       "--undelete and --keep together: one at a time"},
      {{"--keep", "--list"}, Action::kRefuse, "", "", "", "--list is an option of --undelete"},
      {{"--keep", "a.txt", "-n", "--hits", "h.txt"},
       Action::kRefuse,
       "",
       "",
       "",
       "--hits is an option of a scan's dry run, not of --keep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandOptions options = parseCommandOptions(c.arguments);
    EXPECT_EQ(options.action, c.action);
    // A refused row ends here after its message: its other columns are empty fillers and prove
    // nothing about those fields.
    if (c.action != Action::kKeep) {
      EXPECT_EQ(options.problem.text(), c.problem);
      continue;
    }
    EXPECT_EQ(options.keepListPath, c.list);
    EXPECT_EQ(options.configPath, c.config);
    // Derived from the run column, so a row that gives a run needs a nonempty id; an empty one
    // would read as no run given.
    EXPECT_EQ(options.runGiven, !c.run.empty());
    EXPECT_EQ(options.runWanted, c.run);
  }
  // It shows no screen, as --delete.
  EXPECT_TRUE(startPlan({"--keep", "keep.txt"}).plainLines);
}

}  // namespace
}  // namespace postsift
