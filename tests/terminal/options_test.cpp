// The real binary's command line: help, version and refusals end before anything is set up;
// a path is taken whole; a dry run reads a board that it could not write if it wanted to.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "board_plan/board_plan.h"
#include "run/command_options.h"
#include "terminal/pty_run.h"
#include "terminal/pty_test.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;

// Every entry under `root` with its bytes (directories as empty), to tell that none changed.
std::map<std::string, std::vector<std::uint8_t>> snapshot(const fs::path& root) {
  std::map<std::string, std::vector<std::uint8_t>> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    entries[name] = entry.is_regular_file() ? readFile(entry.path()) : std::vector<std::uint8_t>{};
  }
  return entries;
}

class OptionsTest : public PtyTest {
 protected:
  void TearDown() override {
    // Writable again, so that the folder can go even where the tests do not run as root.
    std::error_code ignored;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const auto& entry : fs::recursive_directory_iterator(dir, ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    PtyTest::TearDown();
  }

  // A board of one base under `root`, and its configuration in `configFile`.
  void writeBoardAndConfiguration(const fs::path& root, const fs::path& configFile,
                                  const std::string& actionMode) {
    writeBoard(root,
               BoardPlan{.bases = {BasePlan{
                             .name = "General",
                             .fileName = "GENERAL",
                             .messages = {message("Spam King", "All", "Hello"),
                                          message("Joe", "All", "Hi", {"fine"}),
                                          message("Ann", "Bob", "Party", {"cheap PILLS"})}}}});
    writeConfiguration(configFile, {.boardDirectory = directoryOf(root),
                                    .actionMode = actionMode,
                                    .users = {"spam king"},
                                    .words = {"pills"}});
  }

  static PtyOptions batch(std::vector<std::string> arguments) {
    PtyOptions options;
    options.arguments = std::move(arguments);
    options.outputToPipe = true;
    options.input = "";
    return options;
  }
};

TEST_F(OptionsTest, HelpAndVersionGoToStandardOutputAndTouchNothing) {
  const struct {
    std::vector<std::string> arguments;
    std::string text;
  } cases[] = {
      {{"--help"}, helpText()},
      {{"-h"}, helpText()},
      {{"/?"}, helpText()},
      {{"missing.cfg", "--help"}, helpText()},
      {{"--version"}, "postsift 2.60\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    PtyRun run(dir, batch(c.arguments));
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(run.output(), c.text);
    EXPECT_EQ(run.errors(), "");
    EXPECT_EQ(run.terminalBytes(), "");  // nothing drawn
    EXPECT_TRUE(fs::is_empty(dir));      // no ERRORS.LOG
  }
}

TEST_F(OptionsTest, HelpOnTheTerminalLeavesItsModesAlone) {
  PtyOptions options;
  options.arguments = {"--help"};
  PtyRun run(dir, options);
  EXPECT_EQ(run.finish(), 0);
  EXPECT_EQ(run.output().find('\x1b'), std::string::npos);  // no screen, no mode change
  EXPECT_NE(run.output().find(
                "Usage: postsift [--dry-run] [--private-mail] [CONFIG | --config CONFIG]\r\n"),
            std::string::npos);
  EXPECT_EQ(run.modes().c_lflag, run.modesBefore().c_lflag);
  EXPECT_EQ(run.modes().c_iflag, run.modesBefore().c_iflag);
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(OptionsTest, ArgumentsNotUnderstoodAreRefusedWithCode2OnStandardErrorOnly) {
  writeBoardAndConfiguration(dir / "board", dir / "postsift.cfg", "AUTO");
  const auto before = snapshot(dir);
  const struct {
    std::vector<std::string> arguments;
    std::string firstLine;
  } cases[] = {
      {{"--bogus"}, "postsift: unknown option '--bogus'"},
      {{"postsift.cfg", "--dryrun"}, "postsift: unknown option '--dryrun'"},
      {{"postsift.cfg", "other.cfg"},
       "postsift: more than one configuration path: 'postsift.cfg' and 'other.cfg'"},
      {{""}, "postsift: empty configuration path"},
      {{"--undelete", "DELETED.LOG", "other.log"},
       "postsift: more than one journal path: 'DELETED.LOG' and 'other.log'"},
      {{"--delete", "hits.txt", "--whole-words"},
       "postsift: --whole-words is an option of a scan: --delete matches no words"},
      {{"--whole-words", "--undelete"},
       "postsift: --whole-words is an option of a scan: --undelete matches no words"},
      // Bytes that would act on the terminal reach it escaped.
      {{"--\x1B]0;pwn\x07"}, "postsift: unknown option '--\\x1B]0;pwn\\x07'"},
      {{"a.cfg",
        "\x9B"
        "2J\xC2\x9B"},
       "postsift: more than one configuration path: 'a.cfg' and '\\x9B2J\\x9B'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    PtyRun run(dir, batch(c.arguments));
    EXPECT_EQ(run.finish(), 2);
    EXPECT_EQ(run.output(), "");
    EXPECT_EQ(run.terminalBytes(), "");
    EXPECT_EQ(run.errors(),
              c.firstLine +
                  "\nUsage: postsift [--dry-run] [--private-mail] [CONFIG | "
                  "--config CONFIG]\n"
                  "       postsift --dry-run --hits LIST [--private-mail] [CONFIG]\n"
                  "       postsift --delete [--dry-run] [--config CONFIG] LIST\n"
                  "       postsift --undelete [--dry-run] [--config CONFIG] [--run ID] "
                  "[FILE]\n"
                  "       postsift --undelete --list [FILE]\n"
                  "Try 'postsift --help' for more.\n");
    EXPECT_EQ(snapshot(dir), before);  // nothing deleted, no ERRORS.LOG
  }
}

TEST_F(OptionsTest, APathWithBlanksIsTakenWhole) {
  const fs::path folder = dir / "my bbs";
  fs::create_directory(folder);
  writeBoardAndConfiguration(folder / "the board", folder / "post sift.cfg", "AUTO");
  const fs::path config = folder / "post sift.cfg";
  PtyRun run(dir, batch({config.string()}));
  ASSERT_EQ(run.finish(), 0) << run.errors();
  std::string shownPath = config.string();
  for (char& c : shownPath) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  EXPECT_NE(run.output().find("Reading " + shownPath + "...\n"), std::string::npos) << run.output();
  EXPECT_NE(run.output().find("Deleting Message #1\n"), std::string::npos);
  EXPECT_NE(run.output().find("Search for UNWANTED Messages is Complete...\n"), std::string::npos);
  EXPECT_EQ(headerStatuses(folder / "the board" / "msgs" / "GENERAL.hdr"),
            (std::vector<int>{1, 0, 1}));
}

TEST_F(OptionsTest, AConfigurationFromAPipeIsReadAsAStream) {
  // The configuration on standard input, named /dev/stdin: AUTO deletes; ASK has no answers
  // left, and its first prompt ends the run like ESC, with the search incomplete.
  const struct {
    std::string actionMode;
    std::vector<int> statuses;
    std::string end;
    int exitCode;
  } cases[] = {
      {"AUTO", {1, 0, 1}, "End of run: completed.\n", 0},
      {"ASK", {0, 0, 0}, "End of run: answers ended at base #1 message #1.\n", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.actionMode);
    writeBoardAndConfiguration(dir / "board", dir / "postsift.cfg", c.actionMode);
    const std::vector<std::uint8_t> text = readFile(dir / "postsift.cfg");
    fs::remove(dir / "postsift.cfg");
    PtyOptions options = batch({"/dev/stdin"});
    options.input = std::string(text.begin(), text.end());
    PtyRun run(dir, options);
    ASSERT_EQ(run.finish(), c.exitCode) << run.errors();
    const std::string& out = run.output();
    ASSERT_GE(out.size(), c.end.size());
    EXPECT_EQ(out.substr(out.size() - c.end.size()), c.end) << out;
    EXPECT_EQ(statuses(), c.statuses);
  }
}

TEST_F(OptionsTest, DryRunWorksOnABoardThatIsReadOnlyToIt) {
  writeBoardAndConfiguration(dir / "board", dir / "postsift.cfg", "ASK");
  // The program is run from a copy in this folder: the build tree may lie where nobody but its
  // owner can reach (a clone under /root), and no permission outside this folder changes.
  fs::create_directory(dir / "bin");
  const fs::path program = dir / "bin" / "postsift_fastclock";
  fs::copy_file(POSTSIFT_FASTCLOCK_BINARY, program);
  // Readable by all, writable by none: files, folders and the current directory itself.
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    fs::permissions(entry.path(),
                    entry.is_directory()
                        ? fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec
                        : fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(program, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add);
  const auto before = snapshot(dir);

  PtyOptions options = batch({"--dry-run"});
  options.unprivileged = true;
  options.program = program;
  PtyRun run(dir, options);
  ASSERT_EQ(run.finish(), 0) << run.errors();
  const std::string& out = run.output();
  EXPECT_EQ(out.find("Deleting"), std::string::npos) << out;
  EXPECT_EQ(out.find("(Y/N)"), std::string::npos);
  EXPECT_NE(out.find("Unwanted Message #1\n"
                     "To     : ALL\n"
                     "From   : SPAM KING\n"
                     "Subject: Hello\n"
                     "Matched: \"SPAM KING\" in From Field\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Unwanted Message #3\n"), std::string::npos);
  const std::string end =
      "Search for UNWANTED Messages is Complete...\n"
      "Base #1 General: 3 messages searched (0 already deleted), 2 would have been "
      "deleted\n"
      "Dry run totals: 3 messages searched in 1 base (0 already deleted), 2 would have been "
      "deleted; nothing was changed.\n"
      "End of run: completed.\n";
  ASSERT_GE(out.size(), end.size());
  EXPECT_EQ(out.substr(out.size() - end.size()), end);
  EXPECT_EQ(run.errors(), "");
  EXPECT_EQ(snapshot(dir), before);

  // The board is really closed to this process: answered "y" throughout, a run that is no dry
  // run deletes nothing either. It may not write DELETED.LOG here, so it never searches.
  options = batch({});
  options.input = "yyy";
  options.unprivileged = true;
  options.program = program;
  PtyRun real(dir, options);
  EXPECT_NE(real.finish(), 0);
  EXPECT_EQ(real.output().find("Delete Message #"), std::string::npos) << real.output();
  EXPECT_EQ(real.output().find("Searching #"), std::string::npos) << real.output();
  EXPECT_EQ(snapshot(dir), before);
}

}  // namespace
}  // namespace postsift::testing
