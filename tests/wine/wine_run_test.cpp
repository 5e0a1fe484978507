// The real postsift.exe under wine against the Linux build: the same board in two copies, one
// below the wine prefix's drive C:, one below a "C:" link beside the Linux run, scanned by
// each host's program with the same configuration; every board file, ERRORS.LOG and the
// transcript must come out the same. On the console, the cells the Windows console shows are
// those of the Linux build's screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <regex>
#include <set>
#include <thread>

#include "bbs/layout.h"
#include "bbs/records.h"
#include "board_plan/board_plan.h"
#include "journal/deletion_log.h"
#include "journal/keep_log.h"
#include "platform/core/break_flag.h"
#include "support/error_log.h"
#include "support/header_rewrites.h"
#include "support/journal.h"
#include "support/scenario.h"
#include "support/whole_word_cases.h"
#include "text/utf8.h"
#include "wine/wine_process.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;

std::string textOf(const fs::path& file) {
  const std::vector<std::uint8_t> bytes = readFile(file);
  return std::string(bytes.begin(), bytes.end());
}

// What the exe wrote to a file or a pipe, whose every line must end in CR LF as a Windows
// program's do, with each line ended by a line feed alone, as the Linux build ends them.
std::string withLinuxLineEnds(const std::string& text) {
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
      ADD_FAILURE() << "a line ended by LF alone, at byte " << i << " of:\n" << text;
      return text;
    }
    lines += text[i];
  }
  return lines;
}

class WineRunTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    if (!Wine::present()) GTEST_SKIP() << "wine is not installed: postsift.exe is not run";
    ASSERT_TRUE(fs::exists(POSTSIFT_WINDOWS_EXE))
        << POSTSIFT_WINDOWS_EXE << " is missing: `make windows` builds it";
    Wine::prepare();
    fs::create_directories(dir / "drive");
    fs::create_directory_symlink("drive", dir / "C:");
  }
  void TearDown() override {
    std::error_code ignored;
    if (!drive.empty()) {
      fs::remove_all(Wine::driveC() / drive, ignored);
      fs::remove_all(windowsDir(), ignored);
    }
    ScenarioTest::TearDown();
  }

  // The board's folder on drive C: of each host, named `name`; the Windows run's current
  // directory beside it.
  fs::path linuxBoard() const { return dir / "drive" / drive; }
  fs::path windowsBoard() const { return Wine::driveC() / drive; }
  fs::path windowsDir() const { return Wine::driveC() / (drive + ".RUN"); }

  void placeBoard(const std::string& name, const std::function<void(const fs::path&)>& write) {
    drive = name;
    fs::remove_all(windowsBoard());
    fs::remove_all(windowsDir());
    fs::create_directories(windowsDir());
    write(linuxBoard());
    write(windowsBoard());
  }
  void configure(const std::vector<std::string>& lines) {
    writeFile(dir / "postsift.cfg", configText(lines));
    writeFile(windowsDir() / "postsift.cfg", configText(lines));
  }

  struct Both {
    Finished linux;
    Finished windows;
    // The first line of each batch transcript, which names its run: the one line in which the
    // hosts differ (their start and process id), taken out of `output`.
    std::string linuxRunLine;
    std::string windowsRunLine;
  };
  static std::string takeRunLine(Finished& run) {
    if (!run.output.starts_with("postsift 2.60 run ")) return "";
    const std::size_t end = run.output.find('\n') + 1;
    std::string line = run.output.substr(0, end);
    run.output.erase(0, end);
    return line;
  }
  // Each host's program on its copy, at the same time, with the same arguments and answers;
  // the exe under wine with `wineVariables` besides wine's own.
  Both runBoth(const std::string& input, const std::vector<std::string>& arguments = {},
               const std::vector<std::string>& wineVariables = {}) {
    std::vector<std::string> linuxCommand{POSTSIFT_BINARY};
    std::vector<std::string> windowsCommand{POSTSIFT_WINDOWS_EXE};
    linuxCommand.insert(linuxCommand.end(), arguments.begin(), arguments.end());
    windowsCommand.insert(windowsCommand.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = Wine::environment();
    environment.insert(environment.end(), wineVariables.begin(), wineVariables.end());
    Started linuxRun(linuxCommand, dir, input);
    Started windowsRun(Wine::command(windowsCommand), windowsDir(), input, environment);
    Both runs{linuxRun.wait(), windowsRun.wait(), "", ""};
    // Compared line for line: the exe ends its lines in CR LF, the Linux build in LF.
    runs.windows.output = withLinuxLineEnds(runs.windows.output);
    runs.windows.errors = withLinuxLineEnds(runs.windows.errors);
    runs.linuxRunLine = takeRunLine(runs.linux);
    runs.windowsRunLine = takeRunLine(runs.windows);
    return runs;
  }

  // The board files, ERRORS.LOG, the transcript, the exit code and standard error agree.
  void expectSameRuns(const Both& runs) {
    EXPECT_EQ(runs.windows.exitCode, runs.linux.exitCode) << runs.windows.errors;
    // A program that did not start (a missing DLL, the wrong architecture) writes nothing.
    EXPECT_NE(runs.windows.output.find("POSTSIFT, v2.60 (04-06-96)\n"), std::string::npos)
        << runs.windows.output << runs.windows.errors;
    // Alike but for the run's id in the way back that ends a run which deleted.
    const std::regex wayBack("--run \"[^\"]+\"");
    EXPECT_EQ(std::regex_replace(runs.windows.output, wayBack, "--run ID"),
              std::regex_replace(runs.linux.output, wayBack, "--run ID"));
    // Each names its run alike, but for its start and process id.
    const std::regex id("run [0-9: -]+\\.[0-9]{3} pid [0-9]+");
    EXPECT_NE(runs.linuxRunLine, "");
    EXPECT_EQ(std::regex_replace(runs.windowsRunLine, id, "run ID"),
              std::regex_replace(runs.linuxRunLine, id, "run ID"));
    EXPECT_TRUE(snapshot(windowsBoard()) == snapshot(linuxBoard()))
        << "the board files differ after the runs";
    const bool linuxLog = fs::exists(dir / "ERRORS.LOG");
    ASSERT_EQ(fs::exists(windowsDir() / "ERRORS.LOG"), linuxLog);
    if (linuxLog) {
      EXPECT_EQ(readFile(windowsDir() / "ERRORS.LOG"), readFile(dir / "ERRORS.LOG"));
    }
    // The failure line names where the path lies on its own host; what it was asked is shared.
    const auto asked = [](const std::string& errors) {
      const std::size_t hostPart = errors.find(": ", errors.find(": ") + 2);
      return errors.substr(0, hostPart);
    };
    EXPECT_EQ(asked(runs.windows.errors), asked(runs.linux.errors)) << runs.windows.errors;
  }

  std::string drive;
};

// A board with DOS paths, as a board kept on DOS or Windows stores them: several bases, one
// skipped and one without its header file, hits on names, on a word in a subject and in a
// text line, code page 437 letters and colour codes, a message deleted before.
void writeGeneratedBoard(const fs::path& root, const std::string& drive) {
  auto old = message("Spam King", "All", "Old", {"gone"});
  old.status = 0x11;
  writeBoard(root,
             dosBoard(drive,
                      {{.name = "|14General |09Chat",
                        .fileName = "GENERAL",
                        .messages = {message("Sysop", "All", "Welcome", {"Be nice."}),
                                     message("Spam King", "All", "Cheap watches", {"Deals!"}),
                                     message("J\x94rg", "Sysop",
                                             "Gr\x81\xE1"
                                             "e",
                                             {"Sch\x94n", "we could |12buy now|07 or"}),
                                     old}},
                       {.name = "Sysop Only",
                        .fileName = "SYSOP",
                        .messages = {message("Spam King", "Sysop", "Skipped")}},
                       {.name = "Missing Headers", .fileName = "ARCHIVE", .writeHeaders = false},
                       {.name = "For Sale",
                        .fileName = "FORSALE",
                        .messages = {message("Bob", "All", "BUY NOW: modem"),
                                     message("Carol", "All", "Lunch")}}},
                      layout::kBoard120, "1.25/DOS"));
}

std::vector<std::string> generatedConfiguration(const std::string& drive,
                                                const std::string& actionMode) {
  return {
      "C:\\" + drive + "\\", "both", actionMode, "1", "Spam King", "1", "buy now", "1", "sysop"};
}

TEST_F(WineRunTest, GeneratedBoardInAutoIsChangedAlikeByteForByte) {
  placeBoard("PSAUTO", [](const fs::path& root) { writeGeneratedBoard(root, "PSAUTO"); });
  configure(generatedConfiguration("PSAUTO", "auto"));
  const std::vector<std::uint8_t> before = readFile(linuxBoard() / "MSGS" / "GENERAL.HDR");
  const Both runs = runBoth("");
  expectSameRuns(runs);
  EXPECT_EQ(runs.linux.exitCode, 0);
  EXPECT_NE(readFile(linuxBoard() / "MSGS" / "GENERAL.HDR"), before) << "nothing was deleted";
  EXPECT_NE(runs.windows.output.find("End of run: completed."), std::string::npos);
}

// Each deletion of the exe written down as the Linux build writes it, but for the run's id, the
// times and where the host opened the header file; and each one taken back by --undelete.
TEST_F(WineRunTest, DeletedLogAndUndeleteAlike) {
  placeBoard("PSJOURN", [](const fs::path& root) { writeGeneratedBoard(root, "PSJOURN"); });
  configure(generatedConfiguration("PSJOURN", "auto"));
  const auto before = snapshot(linuxBoard());
  expectSameRuns(runBoth(""));
  const std::vector<DeletionEntry> linuxLines = journalEntries(dir / kDeletionLogName);
  const std::vector<DeletionEntry> windowsLines = journalEntries(windowsDir() / kDeletionLogName);
  ASSERT_EQ(linuxLines.size(), 3u);
  ASSERT_EQ(windowsLines.size(), linuxLines.size());
  for (std::size_t i = 0; i < linuxLines.size(); ++i) {
    DeletionEntry windows = windowsLines[i];
    EXPECT_TRUE(windows.hostPath.starts_with("C:\\PSJOURN\\MSGS\\")) << windows.hostPath;
    windows.run = linuxLines[i].run;
    windows.deletedAt = linuxLines[i].deletedAt;
    windows.hostPath = linuxLines[i].hostPath;
    EXPECT_EQ(windows, linuxLines[i]) << i;
  }

  const Both undelete = runBoth("", {"--undelete"});
  EXPECT_EQ(undelete.linux.exitCode, 0) << undelete.linux.errors;
  EXPECT_EQ(undelete.windows.exitCode, 0) << undelete.windows.errors;
  // Each names the command that keeps what it set back with its own run's id.
  const std::regex id("--run \"[^\"]+\"");
  EXPECT_EQ(std::regex_replace(undelete.windows.output, id, "--run ID"),
            std::regex_replace(undelete.linux.output, id, "--run ID"));
  EXPECT_NE(undelete.linux.output.find("Undelete: 3 lines, 3 restored, "), std::string::npos)
      << undelete.linux.output;
  EXPECT_TRUE(snapshot(linuxBoard()) == before);
  EXPECT_TRUE(snapshot(windowsBoard()) == before);

  // Each host wrote down what it set back into the DELETED.LOG it was reading, alike but for the
  // ids, the times and the host's path; a second undelete takes the same run again.
  const std::vector<DeletionEntry> linuxAll = journalEntries(dir / kDeletionLogName);
  const std::vector<DeletionEntry> windowsAll = journalEntries(windowsDir() / kDeletionLogName);
  ASSERT_EQ(linuxAll.size(), 6u);
  ASSERT_EQ(windowsAll.size(), 6u);
  for (std::size_t i = 3; i < 6; ++i) {
    EXPECT_TRUE(windowsAll[i].run.ends_with(" undelete")) << windowsAll[i].run;
    EXPECT_EQ(windowsAll[i].why, "deleted by run " + windowsLines[i - 3].run);
    DeletionEntry windows = windowsAll[i];
    windows.run = linuxAll[i].run;
    windows.deletedAt = linuxAll[i].deletedAt;
    windows.hostPath = linuxAll[i].hostPath;
    windows.why = linuxAll[i].why;
    EXPECT_EQ(windows, linuxAll[i]) << i;
  }
  const Both again = runBoth("", {"--undelete"});
  EXPECT_EQ(again.linux.exitCode, 0) << again.linux.output;
  EXPECT_EQ(again.windows.exitCode, 0) << again.windows.errors;
  const std::regex setBack("set back by run [^\n]+");
  EXPECT_EQ(std::regex_replace(std::regex_replace(again.windows.output, setBack, "set back"), id,
                               "--run ID"),
            std::regex_replace(std::regex_replace(again.linux.output, setBack, "set back"), id,
                               "--run ID"));
  EXPECT_NE(again.windows.output.find("Undelete: 3 lines, 0 restored, 3 already not deleted, "),
            std::string::npos)
      << again.windows.output;
  EXPECT_NE(again.windows.output.find("): already not deleted, set back by run "),
            std::string::npos)
      << again.windows.output;
  EXPECT_EQ(journalEntries(windowsDir() / kDeletionLogName).size(), 6u);
}

// On Windows the way back names the configuration given as the command prompt takes it: in
// double quotes, a path with blanks whole; typed as it says, it sets the run back.
TEST_F(WineRunTest, TheWayBackNamesTheConfigurationAsTheCommandPromptTakesIt) {
  placeBoard("PSBACK", [](const fs::path& root) { writeGeneratedBoard(root, "PSBACK"); });
  configure(generatedConfiguration("PSBACK", "auto"));
  fs::create_directory(windowsDir() / "my bbs");
  fs::rename(windowsDir() / "postsift.cfg", windowsDir() / "my bbs" / "post sift.cfg");
  const auto before = snapshot(windowsBoard());
  const std::string config = "my bbs\\post sift.cfg";
  const Finished deleting =
      Started(Wine::command({POSTSIFT_WINDOWS_EXE, config}), windowsDir(), "", Wine::environment())
          .wait();
  ASSERT_EQ(deleting.exitCode, 0) << deleting.output << deleting.errors;
  const std::vector<DeletionEntry> lines = journalEntries(windowsDir() / kDeletionLogName);
  ASSERT_EQ(lines.size(), 3u);
  // Redirected, the exe ends its lines in CR LF.
  EXPECT_NE(
      deleting.output.find("\r\nTo set them back: postsift --undelete --run \"" + lines[0].run +
                           "\" --config \"" + config + "\"\r\nEnd of run: completed.\r\n"),
      std::string::npos)
      << deleting.output;
  EXPECT_FALSE(snapshot(windowsBoard()) == before);

  const Finished undoing = Started(Wine::command({POSTSIFT_WINDOWS_EXE, "--undelete", "--run",
                                                  lines[0].run, "--config", config}),
                                   windowsDir(), "", Wine::environment())
                               .wait();
  EXPECT_EQ(undoing.exitCode, 0) << undoing.output << undoing.errors;
  EXPECT_TRUE(snapshot(windowsBoard()) == before);
}

// The review on both hosts: the list of hits made new (CREATE_NEW on Windows), the same lines
// taken off it, the rest deleted and set back alike.
TEST_F(WineRunTest, TheReviewOfAListOfHitsAlike) {
  placeBoard("PSREVIEW", [](const fs::path& root) { writeGeneratedBoard(root, "PSREVIEW"); });
  configure(generatedConfiguration("PSREVIEW", "ask"));
  const auto before = snapshot(linuxBoard());
  const Both listing = runBoth("", {"--dry-run", "--hits", "HITS.TXT"});
  expectSameRuns(listing);
  EXPECT_EQ(listing.linux.exitCode, 0);
  EXPECT_NE(listing.linux.output.find("; 3 hits listed in HITS.TXT; nothing was changed."),
            std::string::npos)
      << listing.linux.output;
  std::vector<DeletionEntry> linuxHits = journalEntries(dir / "HITS.TXT");
  const std::vector<DeletionEntry> windowsHits = journalEntries(windowsDir() / "HITS.TXT");
  ASSERT_EQ(linuxHits.size(), 3u);
  ASSERT_EQ(windowsHits.size(), linuxHits.size());
  for (std::size_t i = 0; i < linuxHits.size(); ++i) {
    EXPECT_TRUE(windowsHits[i].run.ends_with(" dry run")) << windowsHits[i].run;
    DeletionEntry windows = windowsHits[i];
    windows.run = linuxHits[i].run;
    windows.deletedAt = linuxHits[i].deletedAt;
    windows.hostPath = linuxHits[i].hostPath;
    EXPECT_EQ(windows, linuxHits[i]) << i;
  }
  // A list that is there is never written over, on either host.
  const auto listed = readFile(windowsDir() / "HITS.TXT");
  const Both again = runBoth("", {"--dry-run", "--hits", "hits.txt"});
  EXPECT_EQ(again.linux.exitCode, 2);
  EXPECT_EQ(again.windows.exitCode, 2) << again.windows.errors;
  EXPECT_EQ(again.windows.errors, again.linux.errors);
  EXPECT_EQ(readFile(windowsDir() / "HITS.TXT"), listed);

  // The second line taken off both lists.
  for (const fs::path& list : {dir / "HITS.TXT", windowsDir() / "HITS.TXT"}) {
    const std::vector<std::uint8_t> bytes = readFile(list);
    std::string text(bytes.begin(), bytes.end());
    const std::size_t second = text.find("\r\n") + 2;
    text.erase(second, text.find("\r\n", second) + 2 - second);
    writeFile(list, text);
  }
  Both deleting = runBoth("", {"--delete", "HITS.TXT"});
  EXPECT_EQ(deleting.linux.exitCode, 0) << deleting.linux.output << deleting.linux.errors;
  EXPECT_EQ(deleting.windows.exitCode, 0) << deleting.windows.errors;
  const std::regex id("--run \"[^\"]+\"");
  EXPECT_EQ(std::regex_replace(deleting.windows.output, id, "--run ID"),
            std::regex_replace(deleting.linux.output, id, "--run ID"));
  EXPECT_NE(deleting.linux.output.find("Delete: 2 lines, 2 deleted, 0 already deleted, "),
            std::string::npos)
      << deleting.linux.output;
  EXPECT_TRUE(snapshot(windowsBoard()) == snapshot(linuxBoard()));
  EXPECT_FALSE(snapshot(linuxBoard()) == before);
  EXPECT_EQ(journalEntries(windowsDir() / kDeletionLogName).size(), 2u);

  const Both undelete = runBoth("", {"--undelete"});
  EXPECT_EQ(undelete.linux.exitCode, 0) << undelete.linux.output;
  EXPECT_EQ(undelete.windows.exitCode, 0) << undelete.windows.errors;
  EXPECT_EQ(std::regex_replace(undelete.windows.output, id, "--run ID"),
            std::regex_replace(undelete.linux.output, id, "--run ID"));
  EXPECT_TRUE(snapshot(linuxBoard()) == before);
  EXPECT_TRUE(snapshot(windowsBoard()) == before);
}

// What the sysop kept stays kept on both hosts: a line of the list kept with --keep, the
// nightly run passing it by, the rest set back and kept with the command the undelete names;
// then nothing is deleted, and each KEEP.LOG holds the same messages.
TEST_F(WineRunTest, TheKeepRoundTripAlike) {
  placeBoard("PSKEEP", [](const fs::path& root) { writeGeneratedBoard(root, "PSKEEP"); });
  configure(generatedConfiguration("PSKEEP", "auto"));
  const auto before = snapshot(linuxBoard());
  ASSERT_EQ(runBoth("", {"--dry-run", "--hits", "HITS.TXT"}).linux.exitCode, 0);
  // The first line of each list kept.
  for (const fs::path& folder : {dir, windowsDir()}) {
    const std::vector<std::uint8_t> bytes = readFile(folder / "HITS.TXT");
    const std::string text(bytes.begin(), bytes.end());
    writeFile(folder / "KEEP.TXT", text.substr(0, text.find("\r\n") + 2));
  }
  const Both keeping = runBoth("", {"--keep", "KEEP.TXT"});
  EXPECT_EQ(keeping.linux.exitCode, 0) << keeping.linux.output << keeping.linux.errors;
  EXPECT_EQ(keeping.windows.exitCode, 0) << keeping.windows.errors;
  EXPECT_EQ(keeping.windows.output, keeping.linux.output);
  EXPECT_NE(keeping.linux.output.find("Keep: 1 line, 1 kept from now on, "), std::string::npos)
      << keeping.linux.output;

  const Both nightly = runBoth("");
  expectSameRuns(nightly);
  EXPECT_NE(nightly.linux.output.find("2 deleted, 1 kept by KEEP.LOG"), std::string::npos)
      << nightly.linux.output;
  const Both undelete = runBoth("", {"--undelete"});
  EXPECT_EQ(undelete.windows.exitCode, 0) << undelete.windows.errors;
  EXPECT_TRUE(snapshot(windowsBoard()) == before);
  // Each host's own command, as it names it.
  const std::regex command("To keep them from the next run: postsift --keep --run \"([^\"]+)\"");
  std::smatch linuxId, windowsId;
  ASSERT_TRUE(std::regex_search(undelete.linux.output, linuxId, command)) << undelete.linux.output;
  ASSERT_TRUE(std::regex_search(undelete.windows.output, windowsId, command))
      << undelete.windows.output;
  EXPECT_NE(linuxId[1].str(), windowsId[1].str());
  Started linuxKeep({POSTSIFT_BINARY, "--keep", "--run", linuxId[1].str()}, dir, "");
  Started windowsKeep(Wine::command({POSTSIFT_WINDOWS_EXE, "--keep", "--run", windowsId[1].str()}),
                      windowsDir(), "", Wine::environment());
  const auto linuxKept = linuxKeep.wait();
  const auto windowsKept = windowsKeep.wait();
  EXPECT_EQ(linuxKept.exitCode, 0) << linuxKept.output << linuxKept.errors;
  EXPECT_EQ(windowsKept.exitCode, 0) << windowsKept.errors;
  // Redirected, the exe ends its lines in CR LF.
  EXPECT_EQ(std::regex_replace(windowsKept.output, std::regex("\r\n"), "\n"), linuxKept.output);

  const Both kept = runBoth("");
  expectSameRuns(kept);
  EXPECT_NE(kept.linux.output.find("0 deleted, 3 kept by KEEP.LOG"), std::string::npos)
      << kept.linux.output;
  EXPECT_TRUE(snapshot(linuxBoard()) == before);
  // Alike but for the runs, the times and where each host opened the header files.
  const auto keptMessages = [](const fs::path& file) {
    std::vector<KeptMessage> messages;
    const std::vector<std::uint8_t> bytes = readFile(file);
    const std::string text(bytes.begin(), bytes.end());
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find("\r\n", at);
      const std::optional<KeepLine> line = parseKeepLine(text.substr(at, end - at), nullptr);
      EXPECT_TRUE(line) << text.substr(at, end - at);
      if (line) messages.push_back(line->message);
      at = end + 2;
    }
    return messages;
  };
  EXPECT_EQ(keptMessages(windowsDir() / "KEEP.LOG"), keptMessages(dir / "KEEP.LOG"));
  EXPECT_EQ(keptMessages(dir / "KEEP.LOG").size(), 3u);
}

// The cases of --whole-words on both hosts: a dry run without the option reports every one; the
// nightly job's AUTO run with it deletes only the whole words, the overprint on the first whole
// one, each deletion written down alike.
TEST_F(WineRunTest, WholeWordsAlike) {
  placeBoard("PSWHOLE", [](const fs::path& root) {
    writeBoard(
        root,
        dosBoard("PSWHOLE",
                 {{.name = "General", .fileName = "GENERAL", .messages = wholeWordMessages()}}));
  });
  configure({"C:\\PSWHOLE\\", "both", "auto", "0", "1", kWholeWord, "0"});
  const std::vector<WholeWordCase>& cases = wholeWordCases();

  const Both plain = runBoth("", {"--dry-run"});
  expectSameRuns(plain);
  EXPECT_EQ(plain.linux.exitCode, 0);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    EXPECT_NE(plain.linux.output.find(
                  transcriptReport("Unwanted Message #", number, cases[i], cases[i].plainColumn)),
              std::string::npos)
        << number << "\n"
        << plain.linux.output;
  }
  EXPECT_NE(plain.linux.output.find("9 would have been deleted; nothing was changed."),
            std::string::npos);

  const Both whole = runBoth("", {"--whole-words"});
  expectSameRuns(whole);
  EXPECT_EQ(whole.linux.exitCode, 0);
  std::vector<int> statuses;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    const WholeWordCase& c = cases[i];
    SCOPED_TRACE("message #" + std::to_string(number) + ": " + c.shown);
    const std::string title = "Deleting Message #" + std::to_string(number) + "\n";
    if (c.wholeColumn == 0) {
      EXPECT_EQ(whole.linux.output.find(title), std::string::npos) << whole.linux.output;
    } else {
      EXPECT_NE(
          whole.linux.output.find(transcriptReport("Deleting Message #", number, c, c.wholeColumn)),
          std::string::npos)
          << whole.linux.output;
    }
    statuses.push_back(c.wholeColumn == 0 ? 0 : 1);
  }
  EXPECT_EQ(headerStatuses(windowsBoard() / "MSGS" / "GENERAL.HDR"), statuses);
  EXPECT_EQ(journalEntries(dir / kDeletionLogName).size(), 6u);
  EXPECT_EQ(journalEntries(windowsDir() / kDeletionLogName).size(), 6u);
}

TEST_F(WineRunTest, ATranscriptThatCannotBeWrittenEndsAsError101BeforeAnyDeletion) {
  placeBoard("PSFULL", [](const fs::path& root) { writeGeneratedBoard(root, "PSFULL"); });
  configure(generatedConfiguration("PSFULL", "auto"));
  const Files before = snapshot(windowsBoard());
  const struct {
    const char* redirection;
    std::string errorLine;
  } cases[] = {
      {">/dev/full", "postsift: cannot write the transcript to standard output: "},
      {">&-", "postsift: cannot write the transcript: there is no standard output"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.redirection);
    fs::remove(windowsDir() / "ERRORS.LOG");
    std::vector<std::string> words{"/bin/sh", "-c", std::string("exec \"$@\" ") + c.redirection,
                                   "sh"};
    for (const std::string& word : Wine::command({POSTSIFT_WINDOWS_EXE})) words.push_back(word);
    const Finished windows = Started(words, windowsDir(), "", Wine::environment()).wait();
    EXPECT_EQ(windows.exitCode, 101) << windows.errors;
    EXPECT_EQ(withLinuxLineEnds(windows.errors).rfind(c.errorLine, 0), 0u) << windows.errors;
    const std::vector<std::uint8_t> log = readFile(windowsDir() / "ERRORS.LOG");
    EXPECT_NE(std::string(log.begin(), log.end()).find("Run-Time ERROR 101 Has Occurred"),
              std::string::npos);
    EXPECT_TRUE(snapshot(windowsBoard()) == before) << "a message was deleted";
  }
}

TEST_F(WineRunTest, GeneratedBoardAskedThroughAPipeIsChangedAlikeByteForByte) {
  placeBoard("PSASK", [](const fs::path& root) { writeGeneratedBoard(root, "PSASK"); });
  configure(generatedConfiguration("PSASK", "ask"));
  // Yes, no, then the answers end: the end ends the run like ESC, the search incomplete.
  const Both runs = runBoth("yn");
  expectSameRuns(runs);
  EXPECT_EQ(runs.linux.exitCode, 10);
  EXPECT_NE(runs.windows.output.find("Delete Message #3 (Y/N) ?"), std::string::npos);
  EXPECT_NE(runs.windows.output.find("End of run: answers ended"), std::string::npos);
}

// The data files of a fresh Renegade 1.25 installation as C:\RENEGADE, with messages added in
// its two empty areas.
void writeInstalledBoard(const fs::path& root) {
  fs::create_directories(root);
  fs::copy(fs::path(POSTSIFT_FIXTURES_DIR) / "renegade-1.25", root, fs::copy_options::recursive);
  for (const auto& entry : fs::recursive_directory_iterator(root))
    fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
  auto old = message("Spam King", "All", "Old", {"gone"});
  old.status = 0x11;
  writeBaseFiles(root / "MSGS", "TESTM1.HDR", "TESTM1.DAT",
                 {message("Spam King", "All", "Cheap watches", {"Buy now"}),
                  message("Joe", "Sysop", "Hello", {"Nice board"}),
                  message("Ann", "All", "Party", {"Saturday", "Bring cheap PILLS"}), old});
  writeBaseFiles(root / "MSGS", "TESTM2.HDR", "TESTM2.DAT",
                 {message("Bob", "spam king", "Re: watches"), message("Carol", "All", "Lunch")});
}

TEST_F(WineRunTest, InstalledRenegade125BoardInBothModes) {
  for (const std::string actionMode : {"auto", "ask"}) {
    SCOPED_TRACE(actionMode);
    placeBoard("RENEGADE", writeInstalledBoard);
    configure({"C:\\RENEGADE\\", "both", actionMode, "1", "Spam King", "1", "pills", "0"});
    fs::remove(dir / "ERRORS.LOG");
    const Both runs = runBoth("nYy");
    expectSameRuns(runs);
    EXPECT_EQ(runs.linux.exitCode, 0);
    EXPECT_NE(runs.windows.output.find("Searching #2 Test Message Area #2"), std::string::npos);
    fs::remove_all(linuxBoard());
  }
}

TEST_F(WineRunTest, MissingDataDirectoryFailsAlike) {
  placeBoard("PSFAIL", [](const fs::path& root) {
    writeGeneratedBoard(root, "PSFAIL");
    fs::remove_all(root / "DATA");
  });
  configure(generatedConfiguration("PSFAIL", "auto"));
  const Both runs = runBoth("");
  expectSameRuns(runs);
  EXPECT_EQ(runs.windows.exitCode, 3);
  EXPECT_NE(runs.windows.errors.find("postsift: cannot open C:\\PSFAIL\\DATA\\"), std::string::npos)
      << runs.windows.errors;
}

// A board whose first base's file name is USERS.DAT and a zero byte, the second's COM1: each
// is passed over by name, never opened, and the third base is searched. With the zero byte in
// configuration line 1 instead, the run ends with error 3. The lines on standard error name no
// host place, so they are the same on both hosts.
TEST_F(WineRunTest, NamesThatNameNoFileArePassedOverAlike) {
  const auto write = [](const fs::path& root) {
    const std::vector<MessagePlan> spam = {message("Spam King", "All", "Cheap watches")};
    BoardPlan board =
        dosBoard("PSNAMES",
                 {{.name = "Users",
                   .fileName = std::string("USERS.DAT\0", 10),
                   .writeHeaders = false,
                   .writeText = false},
                  {.name = "Modem", .fileName = "COM1", .writeHeaders = false, .writeText = false},
                  {.name = "General", .fileName = "GENERAL", .messages = spam}});
    writeBoard(root, board);
    writeBaseFiles(root / "MSGS", "USERS.DAT", "USERS.DAT.DAT", spam);
  };
  placeBoard("PSNAMES", write);
  configure({"C:\\PSNAMES\\", "both", "auto", "1", "Spam King", "0", "0"});
  const std::vector<std::uint8_t> users = readFile(linuxBoard() / "MSGS" / "USERS.DAT");
  Both runs = runBoth("");
  expectSameRuns(runs);
  EXPECT_EQ(runs.windows.exitCode, 10);  // bases passed over: the search is incomplete
  EXPECT_EQ(runs.windows.errors, runs.linux.errors);
  EXPECT_EQ(runs.windows.errors,
            "postsift: base #1 passed over: cannot open C:\\PSNAMES\\MSGS\\USERS.DAT\\x00"
            ".hdr (a zero byte in the name, which names no file)\n"
            "postsift: base #2 passed over: C:\\PSNAMES\\MSGS\\COM1.hdr: Windows takes "
            "\"COM1\" for a device, not a file\n");
  EXPECT_EQ(readFile(windowsBoard() / "MSGS" / "USERS.DAT"), users);
  EXPECT_EQ(headerStatuses(windowsBoard() / "MSGS" / "GENERAL.HDR"), (std::vector<int>{1}));

  placeBoard("PSNAMES", write);
  configure({"C:\\PSNAMES\\RENEGADE.DAT" + std::string(1, '\0') + "\\", "both", "auto", "1",
             "Spam King", "0", "0"});
  fs::remove(dir / "ERRORS.LOG");
  runs = runBoth("");
  expectSameRuns(runs);
  EXPECT_EQ(runs.windows.exitCode, 3);
  EXPECT_EQ(runs.windows.errors, runs.linux.errors);
  EXPECT_NE(runs.windows.errors.find("(a zero byte in the name, which names no file)"),
            std::string::npos)
      << runs.windows.errors;
  EXPECT_EQ(headerStatuses(windowsBoard() / "MSGS" / "GENERAL.HDR"), (std::vector<int>{0}));
}

// The board asks for Gen.hdr; its folder holds GEN.HDR and gen.hdr (made from the Linux side),
// each with a message the run would delete. Wine would open one of them; the exe, as the Linux
// build, passes the base over and names both, and writes to neither.
TEST_F(WineRunTest, AHeaderFileFoundOnlyInTwoOtherLetterCasesIsPassedOverAlike) {
  const std::vector<MessagePlan> spam = {message("Spam King", "All", "Cheap watches")};
  placeBoard("PSCASES", [&](const fs::path& root) {
    writeBoard(
        root,
        dosBoard("PSCASES",
                 {{.name = "Gen", .fileName = "Gen", .writeHeaders = false, .writeText = false},
                  {.name = "General", .fileName = "GENERAL", .messages = spam}}));
    writeBaseFiles(root / "MSGS", "GEN.HDR", "GEN.DAT", spam);
    writeBaseFiles(root / "MSGS", "gen.hdr", "gen.dat", spam);
  });
  configure({"C:\\PSCASES\\", "both", "auto", "1", "Spam King", "0", "0"});
  const std::vector<std::uint8_t> before = readFile(windowsBoard() / "MSGS" / "GEN.HDR");
  Both runs = runBoth("");
  // The transcript names the folder as each host has it.
  const std::string linuxFolder = (dir / "C:" / "PSCASES" / "MSGS").string();
  const std::size_t folderAt = runs.linux.output.find(linuxFolder);
  ASSERT_NE(folderAt, std::string::npos) << runs.linux.output;
  runs.linux.output.replace(folderAt, linuxFolder.size(), "C:\\PSCASES\\MSGS");
  expectSameRuns(runs);
  EXPECT_EQ(runs.windows.exitCode, 10);  // a base passed over: the search is incomplete
  EXPECT_EQ(runs.windows.errors,
            "postsift: base #1 passed over: cannot open C:\\PSCASES\\MSGS\\Gen.hdr: \"Gen.hdr\" "
            "matches more than one entry of C:\\PSCASES\\MSGS: \"GEN.HDR\", \"gen.hdr\" (no guess "
            "between names that differ only in letter case)\n");
  EXPECT_EQ(readFile(windowsBoard() / "MSGS" / "GEN.HDR"), before);
  EXPECT_EQ(readFile(windowsBoard() / "MSGS" / "gen.hdr"), before);
  EXPECT_EQ(headerStatuses(windowsBoard() / "MSGS" / "GENERAL.HDR"), (std::vector<int>{1}))
      << "the next base";
}

// Gen.hdr is there as asked, but its text file only as GEN.DAT and gen.dat: the text is read
// from neither, and the run ends as the Linux build's does, naming both.
TEST_F(WineRunTest, ATextFileFoundOnlyInTwoOtherLetterCasesIsReadFromNeither) {
  const std::vector<MessagePlan> pills = {message("Joe", "All", "hello", {"cheap pills"})};
  placeBoard("PSCASET", [&](const fs::path& root) {
    writeBoard(
        root,
        dosBoard("PSCASET",
                 {{.name = "Gen", .fileName = "Gen", .writeHeaders = false, .writeText = false}}));
    writeBaseFiles(root / "MSGS", "Gen.hdr", "GEN.DAT", pills);
    fs::copy_file(root / "MSGS" / "GEN.DAT", root / "MSGS" / "gen.dat");
  });
  configure({"C:\\PSCASET\\", "both", "auto", "0", "1", "pills", "0"});
  const std::vector<std::uint8_t> before = readFile(windowsBoard() / "MSGS" / "Gen.hdr");
  const Both runs = runBoth("");
  expectSameRuns(runs);
  EXPECT_NE(runs.windows.exitCode, 0);
  EXPECT_NE(runs.windows.errors.find("cannot open C:\\PSCASET\\MSGS\\Gen.dat: \"Gen.dat\" matches "
                                     "more than one entry of C:\\PSCASET\\MSGS: \"GEN.DAT\", "
                                     "\"gen.dat\""),
            std::string::npos)
      << runs.windows.errors;
  EXPECT_EQ(readFile(windowsBoard() / "MSGS" / "Gen.hdr"), before);
}

TEST_F(WineRunTest, BytesThatWouldActOnTheTerminalReachStandardErrorEscapedAlike) {
  // The board stores a data directory with an escape sequence and a code page 437 letter.
  placeBoard("PSBYTES", [](const fs::path& root) {
    BoardPlan board = dosBoard("PSBYTES", {{.name = "General", .fileName = "GENERAL"}});
    board.storedDataDirectory = "C:\\PSBYTES\\D\x1B[2J\x81\\";
    writeBoard(root, board);
  });
  configure(generatedConfiguration("PSBYTES", "auto"));
  const Both runs = runBoth("");
  expectSameRuns(runs);
  EXPECT_EQ(runs.windows.errors.rfind(
                "postsift: cannot open C:\\PSBYTES\\D\\x1B[2J\u00FC\\mbases.dat: ", 0),
            0u)
      << runs.windows.errors;

  // An unknown option, on the command line of each.
  const std::string option = "--\x1B]0;pwn\x07";
  const Both refused = runBoth("", {option});
  EXPECT_EQ(refused.windows.exitCode, 2);
  EXPECT_EQ(refused.windows.errors, refused.linux.errors);
  EXPECT_EQ(refused.windows.errors.rfind("postsift: unknown option '--\\x1B]0;pwn\\x07'\n", 0), 0u)
      << refused.windows.errors;
}

// Redirected, the exe talks as a Windows program: its help ends every line in CR LF and names
// a break as Windows makes one; a slash and letters is a switch it does not know; neither the
// exe nor POSTSIFT.DOC names a POSIX signal.
TEST_F(WineRunTest, RedirectedTheExeSpeaksWindowsWordsWithWindowsLineEnds) {
  placeBoard("PSWORDS", [](const fs::path&) {});
  const Finished help = Started(Wine::command({POSTSIFT_WINDOWS_EXE, "--help"}), windowsDir(), "",
                                Wine::environment())
                            .wait();
  EXPECT_EQ(help.exitCode, 0) << help.errors;
  EXPECT_GT(help.output.size(), 1000u);
  const std::string lines = withLinuxLineEnds(help.output);
  EXPECT_NE(lines.find("\n  255  broken off by Ctrl-C or Ctrl-Break\n"), std::string::npos)
      << lines;
  EXPECT_EQ(lines.find("signal"), std::string::npos) << lines;

  for (const char* option : {"/N", "/auto"}) {
    SCOPED_TRACE(option);
    const Finished refused = Started(Wine::command({POSTSIFT_WINDOWS_EXE, option}), windowsDir(),
                                     "", Wine::environment())
                                 .wait();
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.output, "");
    EXPECT_TRUE(refused.errors.starts_with("postsift: unknown option '" + std::string(option) +
                                           "'\r\nUsage: postsift "))
        << refused.errors;
    EXPECT_FALSE(fs::exists(windowsDir() / "ERRORS.LOG"));
  }

  const std::vector<std::uint8_t> exe = readFile(POSTSIFT_WINDOWS_EXE);
  const std::string doc = textOf(POSTSIFT_WINDOWS_DOC);
  for (const char* posix : {"SIGTERM", "SIGHUP", "SIGINT", "a signal to stop"}) {
    EXPECT_EQ(std::search(exe.begin(), exe.end(), posix, posix + std::strlen(posix)), exe.end())
        << posix;
    EXPECT_EQ(doc.find(posix), std::string::npos) << posix;
  }
  EXPECT_EQ(doc.find("(/ or"), std::string::npos);
}

// The DOC's nightly batch file, as it stands there, run by wine's command prompt from a folder
// of its own: it keeps the caller's variables and folder (SETLOCAL, PUSHD), and logs each end
// in the words that fit its exit code, after the exe's own lines, all ended by CR LF.
TEST_F(WineRunTest, TheDocsNightlyBatchFileLogsEachEndInItsWords) {
  const std::string doc = textOf(POSTSIFT_WINDOWS_DOC);
  const std::size_t start = doc.find("@ECHO OFF\n");
  const std::size_t end = doc.find("ENDLOCAL\n", start);
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::string batch = doc.substr(start, end + 9 - start);
  for (std::size_t at = batch.find("\\e"); at != std::string::npos; at = batch.find("\\e", at))
    batch.replace(at, 2, "\\");
  for (const char* needed : {"\nSETLOCAL\n", "\nPUSHD C:\\POSTSIFT\n", "\nPOPD\n"})
    EXPECT_NE(batch.find(needed), std::string::npos) << needed << "\n" << batch;
  // Its folder is the run's; each line ends in CR LF, as a batch file's do.
  const std::string folder = "C:\\PSBATCH.RUN";
  batch.replace(batch.find("C:\\POSTSIFT"), 11, folder);
  std::string crlf;
  for (char c : batch) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

  struct Case {
    const char* what;
    std::vector<std::string> configuration;
    std::string logged;  // the batch file's own last lines
  } cases[] = {
      {"completed", generatedConfiguration("PSBATCH", "auto"), "postsift: completed\r\n"},
      {"ASK answers that ended", generatedConfiguration("PSBATCH", "ask"),
       "postsift: searched, but not everything: see above\r\n"
       "and the Search Incomplete entry of ERRORS.LOG\r\n"},
      {"line 1 without its separator",
       {"C:\\PSBATCH", "both", "auto", "1", "Spam King", "0", "0"},
       "postsift: a file was not found (see ERRORS.LOG),\r\n"
       "or the command line was refused (see above)\r\n"},
      {"a refused configuration",
       {"C:\\PSBATCH\\", "bothe", "auto", "0", "0", "0"},
       "postsift: POSTSIFT.CFG was refused, see above\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    placeBoard("PSBATCH", [](const fs::path& root) { writeGeneratedBoard(root, "PSBATCH"); });
    fs::copy_file(POSTSIFT_WINDOWS_EXE, windowsDir() / "POSTSIFT.EXE");
    writeFile(windowsDir() / "NIGHTLY.BAT", crlf);
    writeFile(windowsDir() / "POSTSIFT.CFG", configText(c.configuration));
    // Started elsewhere, with a variable of the same name: both are as they were after it.
    const Finished run = Started(Wine::command({"cmd", "/v:on", "/c",
                                                "SET LOG=MINE& CD /D C:\\& CALL " + folder +
                                                    "\\NIGHTLY.BAT& ECHO after:!CD!:!LOG!"}),
                                 windowsDir(), "", Wine::environment())
                             .wait();
    EXPECT_NE(run.output.find("after:C:\\:MINE"), std::string::npos) << run.output << run.errors;
    const std::string log = textOf(windowsDir() / "POSTSIFT.LOG");
    EXPECT_TRUE(log.ends_with(c.logged)) << log;
    EXPECT_TRUE(log.starts_with("postsift 2.60 run ")) << log;
    (void)withLinuxLineEnds(log);
  }
}

TEST_F(WineRunTest, AConfigurationPathOutsideCodePage437IsFoundAlike) {
  placeBoard("PSPATH", [](const fs::path& root) { writeGeneratedBoard(root, "PSPATH"); });
  const std::string folder = "\xC5\x81ukasz";  // Łukasz: no such letter in code page 437
  for (const fs::path& run : {dir, windowsDir()}) {
    fs::create_directory(run / folder);
    writeFile(run / folder / "postsift.cfg", configText(generatedConfiguration("PSPATH", "auto")));
  }
  // The arguments reach wine as UTF-8.
  const Both runs = runBoth("", {folder + "\\postsift.cfg"}, {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(runs.linux.exitCode, 0) << runs.linux.errors;
  EXPECT_EQ(runs.windows.exitCode, 0) << runs.windows.errors;
  // Alike but for the way back, whose path each quotes for its own shell.
  const std::regex wayBack("\nTo set them back: postsift --undelete --run \"[^\"]+\" --config ");
  const std::string linuxOutput = std::regex_replace(runs.linux.output, wayBack, "\nWAY BACK ");
  const std::string windowsOutput = std::regex_replace(runs.windows.output, wayBack, "\nWAY BACK ");
  EXPECT_NE(linuxOutput.find("\nWAY BACK '" + folder + "\\postsift.cfg'\n"), std::string::npos)
      << linuxOutput;
  std::string asLinux = windowsOutput;
  const std::string windowsQuoted = "\nWAY BACK \"" + folder + "\\postsift.cfg\"\n";
  ASSERT_NE(asLinux.find(windowsQuoted), std::string::npos) << windowsOutput;
  asLinux.replace(asLinux.find(windowsQuoted), windowsQuoted.size(),
                  "\nWAY BACK '" + folder + "\\postsift.cfg'\n");
  EXPECT_EQ(asLinux, linuxOutput);
  EXPECT_TRUE(snapshot(windowsBoard()) == snapshot(linuxBoard()));
}

// Line 1 of a configuration saved as UTF-16 is the host's own path on either host, with
// letters that code page 437 lacks.
TEST_F(WineRunTest, TheDirectoryOfAUtf16ConfigurationIsTheHostsOwnPath) {
  placeBoard("PSWIDE", [](const fs::path& root) { writeGeneratedBoard(root, "PSWIDE"); });
  const std::string folder = "\xC5\x81ukasz";  // Łukasz: no such letter in code page 437
  std::vector<std::string> lines = generatedConfiguration("PSWIDE", "auto");
  lines[0] = folder + "\\";
  std::string utf16 = "\xFF\xFE";
  const std::string text = configText(lines);
  for (std::size_t at = 0; at < text.size();) {
    const std::optional<char32_t> c = nextUtf8Character(text, at);
    ASSERT_TRUE(c.has_value() && *c < 0x10000);
    utf16 += static_cast<char>(*c & 0xFF);
    utf16 += static_cast<char>(*c >> 8);
  }
  for (const fs::path& run : {dir, windowsDir()}) {
    fs::create_directory(run / folder);
    fs::copy_file(linuxBoard() / "RENEGADE.DAT", run / folder / "RENEGADE.DAT");
    writeFile(run / "postsift.cfg", utf16);
  }
  const Both runs = runBoth("");
  expectSameRuns(runs);
  EXPECT_EQ(runs.windows.exitCode, 0) << runs.windows.errors;
}

// ---- the console ----

platform::Date today() {
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  return platform::Date{static_cast<std::uint16_t>(local->tm_mon + 1),
                        static_cast<std::uint16_t>(local->tm_mday),
                        static_cast<std::uint16_t>(local->tm_year + 1900)};
}

// The row of `screen` that begins with `start`, whole and without trailing blanks.
std::string rowStarting(const platform::Screen& screen, const std::string& start) {
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    if (screen.trimmedRow(row).rfind(start, 0) == 0) return screen.trimmedRow(row);
  }
  return "";
}

// The row of a console dump as text, without trailing blanks.
std::string rowOf(const ConsoleDump& shown, int row) {
  std::string text;
  for (int column = 1; column <= platform::kScreenColumns; ++column)
    text += static_cast<char>(shown.cell(column, row).character);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// `screen` with its cursor at the start of the line below its last row that is not blank.
platform::Screen atFreshLine(platform::Screen screen) {
  int lowest = 0;
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    if (!screen.trimmedRow(row).empty()) lowest = row;
  }
  screen.moveCursor(1, lowest + 1);
  return screen;
}

// The driver's console run of postsift.exe in the Windows run's directory, with `arguments`.
Finished onConsole(const fs::path& directory, const std::vector<std::string>& steps,
                   const std::vector<std::string>& arguments = {}) {
  std::vector<std::string> words = {POSTSIFT_CONSOLE_DRIVER};
  words.insert(words.end(), steps.begin(), steps.end());
  words.push_back("--");
  words.push_back(POSTSIFT_WINDOWS_EXE);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment = Wine::environment();
  environment.push_back("LC_ALL=C.UTF-8");  // the arguments reach wine as UTF-8
  Wine::endSession();
  Finished finished = Started(Wine::command(words, true), directory, "", environment).wait();
  Wine::endSession();
  return finished;
}

TEST_F(WineRunTest, ConsoleShowsTheCellsOfTheLinuxScreenAndTakesKeys) {
  // Four prompts: a sender (Y), an addressee in blinking white (N), a word in a text line (an
  // arrow key: kept), a word in a subject (ESC ends the run).
  placeBoard("PSKEYS", [](const fs::path& root) {
    writeBoard(root, dosBoard("PSKEYS",
                              {{.name = "|14General |09Chat",
                                .fileName = "GENERAL",
                                .messages = {message("Spam King", "All", "Cheap watches"),
                                             message("Joe", "Spam King", "Stop it"),
                                             message("Ann", "All", "Party",
                                                     {"Saturday", "Bring |12cheap\xA0pills"}),
                                             message("Bob", "All",
                                                     "Gr\x81\xE1"
                                                     "e: PILLS here")}}},
                              layout::kBoard120, "1.25/DOS"));
  });
  configure({"C:\\PSKEYS\\", "both", "ask", "1", "Spam King", "1", "pills", "0"});

  keyboard.keys = {'Y', 'N', platform::kOtherKey, 27};
  const RunResult linux = run();
  ASSERT_EQ(linux.exitCode, 0);
  ASSERT_EQ(linux.prompts.size(), 4u);
  ASSERT_EQ(linux.deletionReports.size(), 1u);

  std::vector<std::string> steps;
  const char* keys[] = {"Y", "N", "UP", "ESC"};
  for (std::size_t i = 0; i < 4; ++i) {
    steps.push_back("wait=" + rowStarting(linux.prompts[i], "Delete Message #"));
    steps.push_back("dump");
    steps.push_back(std::string("key=") + keys[i]);
    if (i == 0) {
      steps.push_back("wait=" + rowStarting(linux.deletionReports[0], "Deleting Message #"));
      steps.push_back("dump");
    }
  }
  steps.push_back("end");
  steps.push_back("dump");
  const Finished windows = onConsole(windowsDir(), steps);
  ASSERT_EQ(windows.exitCode, 0) << windows.output << windows.errors;
  const std::vector<ConsoleDump> shown = consoleDumps(windows.output);
  ASSERT_EQ(shown.size(), 6u) << windows.output;
  // Once the screen is finished, the line of totals below the last prompt, and the way back
  // from the deletion.
  const std::vector<DeletionEntry> deleted = journalEntries(windowsDir() / kDeletionLogName);
  ASSERT_EQ(deleted.size(), 1u);
  platform::Screen finished = linux.screen;
  finished.newLine();
  finished.setAttribute(7);
  finished.write("Totals: 4 messages searched in 1 base (0 already deleted), 1 deleted, 2 kept.");
  finished.newLine();
  finished.write("To set them back: postsift --undelete --run \"" + deleted[0].run + "\"");
  finished.newLine();
  const platform::Screen* expected[] = {&linux.prompts[0], &linux.deletionReports[0],
                                        &linux.prompts[1], &linux.prompts[2],
                                        &linux.prompts[3], &finished};
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(screenDifferences(*expected[i], shown[i]), "") << "screen " << i + 1;
  }
  EXPECT_EQ(shown[2].cell(10, 10).attribute, 143) << "the addressee blinks";
  EXPECT_TRUE(snapshot(windowsBoard()) == snapshot(linuxBoard()));
  EXPECT_FALSE(fs::exists(windowsDir() / "ERRORS.LOG"));
}

// A console window smaller than the screen would show only part of it, the prompt perhaps not
// at all: the run is written there as the Linux build writes its transcript, after a line that
// says why, in the console's own colours; keys are still read one at a time.
TEST_F(WineRunTest, AConsoleWindowSmallerThanTheScreenGetsThePlainTranscript) {
  placeBoard("PSSMALL", [](const fs::path& root) {
    writeBoard(root, dosBoard("PSSMALL",
                              {{.name = "General",
                                .fileName = "GENERAL",
                                .messages = {message("Spam King", "All", "Cheap watches"),
                                             message("Joe", "Spam King", "Stop it")}}},
                              layout::kBoard120, "1.25/DOS"));
  });
  configure({"C:\\PSSMALL\\", "both", "ask", "1", "Spam King", "0", "0"});
  // Its totals broken at their blanks to the window's width.
  TranscriptCapture transcript(50);
  sink = &transcript;
  keyboard.keys = {'Y', 'N'};
  const RunResult linux = run();
  ASSERT_EQ(linux.exitCode, 0);

  const Finished windows =
      onConsole(windowsDir(), {"--window", "50x12", "wait=Delete Message #1 (Y/N) ?", "key=Y",
                               "wait=Delete Message #2 (Y/N) ?", "key=N", "end", "text"});
  ASSERT_EQ(windows.exitCode, 0) << windows.output << windows.errors;
  const std::size_t start = windows.output.find("text ");
  ASSERT_NE(start, std::string::npos) << windows.output;
  const std::size_t lines = windows.output.find('\n', start) + 1;
  const std::size_t attributes = windows.output.find("attributes", lines);
  ASSERT_NE(attributes, std::string::npos) << windows.output;
  // The line that says why is longer than the buffer's 80 columns: the console wraps it.
  const std::string why =
      "postsift: the console window is 50x12, smaller than the screen's 80x25: the run is "
      "written as plain lines.";
  std::string wrapped;
  for (std::size_t at = 0; at < why.size(); at += platform::kScreenColumns) {
    std::string row = why.substr(at, platform::kScreenColumns);
    wrapped += row.erase(row.find_last_not_of(' ') + 1) + "\n";
  }
  // The same, but for the run's id in its way back.
  const std::regex id("--run \"[^\"]+\"");
  EXPECT_EQ(std::regex_replace(windows.output.substr(lines, attributes - lines), id, "--run ID"),
            std::regex_replace(wrapped + transcript.text, id, "--run ID"))
      << windows.output;
  EXPECT_EQ(windows.output.substr(attributes, windows.output.find('\n', attributes) - attributes),
            "attributes 07")
      << "no colour is drawn";
  EXPECT_TRUE(snapshot(windowsBoard()) == snapshot(linuxBoard()));
}

TEST_F(WineRunTest, AKeyTypedBeforeThePromptIsNoAnswerToIt) {
  placeBoard("PSAHEAD", [](const fs::path& root) {
    writeBoard(root, dosBoard("PSAHEAD", {{.name = "General",
                                           .fileName = "GENERAL",
                                           .messages = {message("Spam King", "All", "one"),
                                                        message("Spam King", "All", "two")}}}));
  });
  configure({"C:\\PSAHEAD\\", "both", "ask", "1", "Spam King", "0", "0"});
  const auto before = snapshot(windowsBoard());
  // The y goes in during the first wait, some two seconds before the first prompt.
  const Finished windows = onConsole(
      windowsDir(), {"wait=Reading POSTSIFT.CFG...", "key=Y", "wait=Delete Message #1 (Y/N) ?",
                     "key=N", "wait=Delete Message #2 (Y/N) ?", "key=ESC", "end"});
  ASSERT_EQ(windows.exitCode, 0) << windows.output << windows.errors;
  EXPECT_TRUE(snapshot(windowsBoard()) == before) << "a message was deleted unseen";
}

// A console in a terminal (wine's, for one) gives ESC as its virtual key with no character: it
// ends the run all the same, and is no key that keeps the message. Below the screen the totals
// are broken at a blank to fit the console's rows.
TEST_F(WineRunTest, EscEndsTheRunWhetherTheConsoleGivesItsCharacterOrOnlyItsKey) {
  placeBoard("PSESC", [](const fs::path& root) {
    writeBoard(root, dosBoard("PSESC", {{.name = "Sysop", .fileName = "SYSOP"},
                                        {.name = "General",
                                         .fileName = "GENERAL",
                                         .messages = {message("Spam King", "All", "one"),
                                                      message("Spam King", "All", "two")}}}));
  });
  configure({"C:\\PSESC\\", "both", "ask", "1", "Spam King", "0", "1", "sysop"});
  const auto before = snapshot(windowsBoard());
  for (const char* key : {"key=ESC", "key=ESCVK"}) {
    SCOPED_TRACE(key);
    const Finished windows =
        onConsole(windowsDir(), {"wait=Delete Message #1 (Y/N) ?", key, "end", "dump"});
    ASSERT_EQ(windows.exitCode, 0) << windows.output << windows.errors;
    const std::vector<ConsoleDump> shown = consoleDumps(windows.output);
    ASSERT_EQ(shown.size(), 1u) << windows.output;
    EXPECT_EQ(rowOf(shown[0], 15), "Delete Message #1 (Y/N) ?");
    for (int row = 1; row <= platform::kScreenRows; ++row)
      EXPECT_FALSE(rowOf(shown[0], row).starts_with("Delete Message #2")) << row;
    EXPECT_EQ(rowOf(shown[0], 16),
              "Totals: 1 message searched in 1 base (0 already deleted), 0 deleted, 0 kept; 1");
    EXPECT_EQ(rowOf(shown[0], 17), "base skipped.");
    EXPECT_TRUE(snapshot(windowsBoard()) == before);
  }
}

TEST_F(WineRunTest, StandardErrorOnTheConsoleShowsItsCharactersWhateverTheCodePage) {
  placeBoard("PSERR", [](const fs::path&) {});
  const Finished windows =
      onConsole(windowsDir(), {"--errors-on-console", "end", "dump"}, {"--gr\xC3\xBCn\x1B[2J"});
  EXPECT_EQ(windows.exitCode, 2) << windows.output << windows.errors;
  const std::vector<ConsoleDump> shown = consoleDumps(windows.output);
  ASSERT_EQ(shown.size(), 1u) << windows.output;
  // The line as code page 437 cells: the letter is itself, the escape written out.
  const std::string line = "postsift: unknown option '--gr\x81n\\x1B[2J'";
  bool found = false;
  for (int row = 1; row <= platform::kScreenRows && !found; ++row) {
    found = rowOf(shown[0], row).starts_with(line);
  }
  EXPECT_TRUE(found) << windows.output;
}

TEST_F(WineRunTest, BreakDuringTheFirstWaitEndsWith255AndTheTerminationEntry) {
  placeBoard("PSBREAK", [](const fs::path& root) { writeGeneratedBoard(root, "PSBREAK"); });
  configure(generatedConfiguration("PSBREAK", "ask"));
  clock.date = today();
  clock.onWait = [this](unsigned) {
    if (clock.waits.size() == 1) platform::requestBreak();
  };
  const RunResult linux = run();
  ASSERT_EQ(linux.exitCode, 255);

  const auto started = std::chrono::steady_clock::now();
  const Finished windows =
      onConsole(windowsDir(), {"wait=Reading POSTSIFT.CFG...", "break", "end", "dump"});
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(windows.exitCode, 255) << windows.output << windows.errors;
  const std::vector<ConsoleDump> shown = consoleDumps(windows.output);
  ASSERT_EQ(shown.size(), 1u) << windows.output;
  // The cells of the Linux screen; the cursor at the start of the line below them.
  EXPECT_EQ(screenDifferences(atFreshLine(linux.screen), shown[0]), "");
  ASSERT_TRUE(fs::exists(windowsDir() / "ERRORS.LOG"));
  EXPECT_EQ(readFile(windowsDir() / "ERRORS.LOG"), readFile(dir / "ERRORS.LOG"));
  // The first wait, the termination entry's 1000 ms and wine's start.
  EXPECT_GE(took, std::chrono::milliseconds(1300));
}

TEST_F(WineRunTest, AnErrorOnTheConsoleIsWrittenOnAFreshLineBelowTheScreen) {
  placeBoard("PSFRESH", [](const fs::path& root) {
    writeGeneratedBoard(root, "PSFRESH");
    fs::remove_all(root / "DATA");
  });
  configure(generatedConfiguration("PSFRESH", "auto"));
  const Finished windows = onConsole(windowsDir(), {"--errors-on-console", "end", "dump"});
  EXPECT_EQ(windows.exitCode, 3) << windows.output << windows.errors;
  const std::vector<ConsoleDump> shown = consoleDumps(windows.output);
  ASSERT_EQ(shown.size(), 1u) << windows.output;
  int line = 0;
  int lowestAbove = 0;
  for (int row = 1; row <= platform::kScreenRows && line == 0; ++row) {
    if (rowOf(shown[0], row).rfind("postsift: cannot open C:\\PSFRESH\\DATA\\", 0) == 0) {
      line = row;
    } else if (!rowOf(shown[0], row).empty()) {
      lowestAbove = row;
    }
  }
  ASSERT_NE(line, 0) << "the error line does not start a line of its own\n" << windows.output;
  EXPECT_EQ(line, lowestAbove + 1) << windows.output;
  EXPECT_EQ(shown[0].column, 1);
  EXPECT_GT(shown[0].row, line) << "the prompt comes below the error line";
  EXPECT_EQ(rowOf(shown[0], shown[0].row), "") << windows.output;
}

// Started in a console made for it alone, as a double-click starts it, postsift keeps the
// window open after its end until a key or a break; the exit code stays the run's. The
// driver's other runs share the driver's console and never wait.
TEST_F(WineRunTest, AConsoleOfItsOwnStaysOpenUntilAKeyOrABreak) {
  placeBoard("PSALONE", [](const fs::path& root) {
    writeGeneratedBoard(root, "PSALONE");
    fs::remove_all(root / "DATA");
  });
  configure(generatedConfiguration("PSALONE", "auto"));
  for (const char* ending : {"key=ENTER", "break"}) {
    fs::remove(windowsDir() / "ERRORS.LOG");
    // ERRORS.LOG is written once the run is under way, long after the console was counted.
    const Finished windows =
        onConsole(windowsDir(), {"--alone", "attach=ERRORS.LOG",
                                 "wait=Press a key to close this window.", "dump", ending, "end"});
    EXPECT_EQ(windows.exitCode, 3) << ending << "\n" << windows.output << windows.errors;
    const std::vector<ConsoleDump> shown = consoleDumps(windows.output);
    ASSERT_EQ(shown.size(), 1u) << windows.output;
    // The error stays to be read, the line about the key below it.
    int error = 0;
    int closing = 0;
    for (int row = 1; row <= platform::kScreenRows; ++row) {
      const std::string text = rowOf(shown[0], row);
      if (text.rfind("postsift: cannot open C:\\PSALONE\\DATA\\", 0) == 0) error = row;
      if (text == "Press a key to close this window.") closing = row;
    }
    EXPECT_NE(error, 0) << windows.output;
    EXPECT_GT(closing, error) << windows.output;
  }
}

// ---- a board rewriting a header file while its message is shown ----

TEST_F(WineRunTest, AHeaderFileCutOrReplacedWhileAMessageIsShownIsNotWrittenTo) {
  // Done from this side of wine, as a board beside it may: Windows itself renames nothing over
  // a file held open without delete sharing.
  for (const HeaderRewrite& c : headerRewrites()) {
    if (std::string(c.what) != "LastRecordCut" && std::string(c.what) != "ReplacedByRename")
      continue;
    SCOPED_TRACE(c.what);
    placeBoard("PSSHOWN", [](const fs::path& root) {
      writeBoard(root, dosBoard("PSSHOWN", rewrittenBoard().bases));
    });
    configure({"C:\\PSSHOWN\\", "both", "ask", "1", "Spam", "0", "0"});
    const fs::path headers = windowsBoard() / "MSGS" / "GENERAL.HDR";
    Wine::endSession();
    Started started(
        Wine::command(
            {POSTSIFT_CONSOLE_DRIVER, "wait=Delete Message #2 (Y/N) ?", "signal=SHOWN", "await=GO",
             "key=Y", "wait=Message #2 changed while it was shown; not deleted",
             "wait=Delete Message #1 (Y/N) ?", "key=Y", "end", "--", POSTSIFT_WINDOWS_EXE},
            true),
        windowsDir(), "", Wine::environment());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(windowsDir() / "SHOWN") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool shown = fs::exists(windowsDir() / "SHOWN");
    const bool written = shown && c.write(headers);
    const std::vector<std::uint8_t> expected = readFile(headers);
    writeFile(windowsDir() / "GO", "");
    const Finished windows = started.wait();
    Wine::endSession();
    ASSERT_TRUE(shown) << windows.output << windows.errors;
    ASSERT_TRUE(written);
    // The base's walk ended there: the search is incomplete.
    EXPECT_EQ(windows.exitCode, 10) << windows.output << windows.errors;
    std::string errors;
    for (const std::string& line : refusalDiagnostics(c.reason)) errors += line + "\r\n";
    // What the virtual display says as it goes may follow.
    EXPECT_TRUE(windows.errors.starts_with(errors)) << windows.errors;
    EXPECT_EQ(readFile(headers), expected);
    EXPECT_EQ(headerStatuses(windowsBoard() / "MSGS" / "LATER.HDR"), (std::vector<int>{1}));
    const std::vector<std::uint8_t> log = readFile(windowsDir() / "ERRORS.LOG");
    EXPECT_NE(
        std::string(log.begin(), log.end()).find("Program Termination\r\nSearch Incomplete\r\n"),
        std::string::npos);
  }
}

// ---- a header file replaced once the board was listed ----

// Another file with the header file's very bytes renamed over it while --delete goes through
// its list, after it has listed the board's header files: the exe, too, holds the file it opens
// to the one it noted (by its volume and file ID), writes nothing, and says why.
TEST_F(WineRunTest, AHeaderFileReplacedAfterTheBoardWasListedIsLeftAlone) {
  placeBoard("PSSWAP", [](const fs::path& root) {
    writeBoard(root, dosBoard("PSSWAP", rewrittenBoard().bases));
  });
  configure({"C:\\PSSWAP\\", "both", "auto", "1", "Spam", "0", "0"});
  const fs::path headers = windowsBoard() / "MSGS" / "GENERAL.HDR";
  const fs::path intruder = windowsBoard() / "INTRUDER.HDR";
  fs::copy_file(headers, intruder);
  // The board's file, kept elsewhere by a hard link: the line names it there.
  fs::create_hard_link(headers, windowsBoard() / "KEPT.HDR");
  const std::vector<std::uint8_t> bytes = readFile(headers);
  DeletionEntry e;
  e.run = "2027-01-03 04:00:01.237 pid 4242 dry run";
  e.deletedAt = "2027-01-03 04:00:02";
  e.baseNumber = 1;
  e.baseName = "General";
  e.messageNumber = 2;
  e.from = "SPAM";
  e.to = "ALL";
  e.subject = "subject";
  e.why = "\"SPAM\" in From Field";
  e.boardPath = "C:\\PSSWAP\\MSGS\\GENERAL.HDR";
  e.hostPath = "C:\\PSSWAP\\KEPT.HDR";
  e.recordIndex = 1;
  e.check = recordCheck(std::span(bytes).subspan(layout::header::kSize, layout::header::kSize));
  // A first group of lines not understood, told once the board is listed; then a long stretch
  // of blank lines, read while the file is replaced; then the line of message #2.
  std::string list;
  for (int i = 0; i < 256; ++i) list += "x\r\n";
  for (int i = 0; i < 20'000'000; ++i) list += "\r\n";
  list += formatDeletionLine(e);
  writeFile(windowsDir() / "HITS.TXT", list);

  Started started(Wine::command({POSTSIFT_WINDOWS_EXE, "--delete", "HITS.TXT"}), windowsDir(), "",
                  Wine::environment());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool told = false;
  while (!told && std::chrono::steady_clock::now() < deadline) {
    told = started.outputSoFar().find("HITS.TXT line 256: ") != std::string::npos;
    if (!told) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto toldAt = std::chrono::steady_clock::now();
  fs::rename(intruder, headers);
  const Finished windows = started.wait();
  RecordProperty("msAfterTheFirstGroup",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - toldAt)
                                      .count()));
  ASSERT_TRUE(told) << windows.output << windows.errors;
  EXPECT_EQ(windows.exitCode, 10) << windows.output << windows.errors;
  // Had the file been replaced too late, the line would say "deleted": the test fails.
  EXPECT_NE(windows.output.find("HITS.TXT line 20000257: base #1 General message #2 (From SPAM, "
                                "Subject \"subject\"): header file replaced meanwhile, left "
                                "alone\r\n"),
            std::string::npos)
      << windows.output.substr(windows.output.size() > 400 ? windows.output.size() - 400 : 0);
  EXPECT_EQ(readFile(headers), bytes);
  EXPECT_EQ(readFile(windowsBoard() / "KEPT.HDR"), bytes);
}

// ---- a board holding its files ----

TEST_F(WineRunTest, FilesHeldByTheBoard) {
  struct Case {
    std::string option;  // how the driver holds it
    std::string file;    // below the board
    int exitCode;
    std::string failure;  // the line on standard error, or "" for none
  } const cases[] = {
      // A header file that cannot be opened passes its base over, and says why: the search is
      // incomplete.
      {"--hold", "MSGS\\GENERAL.HDR", 10,
       "postsift: base #1 passed over: cannot open C:\\PSHELD\\MSGS\\GENERAL.hdr: "
       "C:\\PSHELD\\MSGS\\GENERAL.hdr (Sharing violation)\n"},
      // Text files and the base list are only read: holding them deny-write keeps nobody out.
      {"--hold", "MSGS\\GENERAL.DAT", 0, ""},
      {"--hold-all", "MSGS\\GENERAL.DAT", 5,
       "postsift: cannot open C:\\PSHELD\\MSGS\\GENERAL.dat: C:\\PSHELD\\MSGS\\GENERAL.dat "
       "(Sharing violation)\n"},
      {"--hold-all", "DATA\\MBASES.DAT", 5,
       "postsift: cannot open C:\\PSHELD\\DATA\\mbases.dat: C:\\PSHELD\\DATA\\mbases.dat "
       "(Sharing violation)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option + " " + c.file);
    placeBoard("PSHELD", [](const fs::path& root) { writeGeneratedBoard(root, "PSHELD"); });
    configure(generatedConfiguration("PSHELD", "auto"));
    const std::vector<std::uint8_t> general = readFile(windowsBoard() / "MSGS" / "GENERAL.HDR");
    const Finished run =
        Started(Wine::command({POSTSIFT_CONSOLE_DRIVER, "--pipe", c.option, "C:\\PSHELD\\" + c.file,
                               "--", POSTSIFT_WINDOWS_EXE}),
                windowsDir(), "", Wine::environment())
            .wait();
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output << run.errors;
    EXPECT_NE(run.output.find("POSTSIFT, v2.60"), std::string::npos) << run.output;
    EXPECT_EQ(withLinuxLineEnds(run.errors), c.failure);
    if (c.exitCode == 0) {
      EXPECT_FALSE(fs::exists(windowsDir() / "ERRORS.LOG"));
    } else {
      const std::vector<std::uint8_t> log = readFile(windowsDir() / "ERRORS.LOG");
      const std::string text(log.begin(), log.end());
      EXPECT_NE(
          text.find(c.exitCode == 10
                        ? "Program Termination\r\nSearch Incomplete\r\n"
                        : "Run-Time ERROR 5 Has Occurred\r\nDOS ERROR :File Access Denied\r\n"),
          std::string::npos)
          << text;
    }
    const bool generalSearched = c.file != "MSGS\\GENERAL.HDR" && c.exitCode == 0;
    EXPECT_EQ(readFile(windowsBoard() / "MSGS" / "GENERAL.HDR") != general, generalSearched);
  }
}

// Runs of the exe at the same moment in one directory, each on a board of its own: every
// deletion has its line in the one DELETED.LOG, and every line is whole, on a line of its own.
TEST_F(WineRunTest, RunsJournallingTogetherEachWriteWholeLines) {
  constexpr int kRuns = 12;
  constexpr int kMessages = 80;  // 40 deletions each
  placeBoard("PSCONC", [](const fs::path&) {});
  for (int i = 0; i < kRuns; ++i) {
    const std::string folder = "PSCONC\\B" + std::to_string(i);
    std::vector<MessagePlan> messages;
    for (int m = 0; m < kMessages; ++m)
      messages.push_back(message(m % 2 ? "Spam" : "Ann", "All", "Note " + std::to_string(m)));
    writeBoard(
        windowsBoard() / ("B" + std::to_string(i)),
        dosBoard(folder, {{.name = "General", .fileName = "GENERAL", .messages = messages}}));
    writeFile(windowsDir() / ("B" + std::to_string(i) + ".CFG"),
              configText({"C:\\" + folder + "\\", "both", "auto", "1", "Spam", "0", "0"}));
  }
  std::vector<std::unique_ptr<Started>> runs;
  for (int i = 0; i < kRuns; ++i) {
    runs.push_back(std::make_unique<Started>(
        Wine::command({POSTSIFT_WINDOWS_EXE, "B" + std::to_string(i) + ".CFG"}), windowsDir(), "",
        Wine::environment()));
  }
  for (auto& run : runs) {
    const Finished finished = run->wait();
    EXPECT_EQ(finished.exitCode, 0) << finished.errors;
  }
  // Every line whole (journalEntries fails on any other), each deletion once.
  std::set<std::pair<std::string, std::uint64_t>> journalled;
  for (const DeletionEntry& e : journalEntries(windowsDir() / kDeletionLogName))
    EXPECT_TRUE(journalled.insert({e.boardPath, e.recordIndex}).second) << e.boardPath;
  std::set<std::pair<std::string, std::uint64_t>> deleted;
  for (int i = 0; i < kRuns; ++i) {
    const std::vector<int> now =
        headerStatuses(windowsBoard() / ("B" + std::to_string(i)) / "MSGS" / "GENERAL.HDR");
    for (std::size_t r = 0; r < now.size(); ++r) {
      if (now[r] & 1)
        deleted.insert({"C:\\PSCONC\\B" + std::to_string(i) + "\\MSGS\\GENERAL.hdr", r});
    }
  }
  EXPECT_EQ(deleted.size(), static_cast<std::size_t>(kRuns * kMessages / 2));
  EXPECT_EQ(journalled, deleted);
}

TEST_F(WineRunTest, RunsEndingTogetherEachLeaveAWholeEntry) {
  // Started together without a configuration, in one directory with an old log: each run's
  // entry goes in whole, under the lock, after the old text.
  placeBoard("PSLOG", [](const fs::path&) {});
  const std::string old =
      logLines({"Date : 1/2/1998", "Program Termination", "1", kEntrySeparator});
  writeFile(windowsDir() / "ERRORS.LOG", old + "\x1A junk");
  constexpr int kRuns = 16;
  std::vector<std::unique_ptr<Started>> runs;
  for (int i = 0; i < kRuns; ++i) {
    runs.push_back(std::make_unique<Started>(Wine::command({POSTSIFT_WINDOWS_EXE}), windowsDir(),
                                             "", Wine::environment()));
  }
  for (auto& run : runs) EXPECT_EQ(run->wait().exitCode, 2);
  const std::vector<std::uint8_t> bytes = readFile(windowsDir() / "ERRORS.LOG");
  std::string text = maskedAddress(std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(text.substr(0, old.size()), old);
  text.erase(0, old.size());
  const std::string entry = errorEntry(2, "DOS ERROR :File Not Found", "");
  int whole = 0;
  // Each entry as errorEntry() has it, but for its date line.
  for (std::size_t at = 0; at < text.size(); ++whole) {
    const std::size_t dateEnd = text.find("\r\n", at);
    ASSERT_NE(dateEnd, std::string::npos) << text;
    ASSERT_TRUE(text.compare(at, 7, "Date : ") == 0) << text.substr(at);
    ASSERT_EQ(text.compare(dateEnd, entry.size(), entry), 0) << text.substr(at);
    at = dateEnd + entry.size();
  }
  EXPECT_EQ(whole, kRuns);
}

}  // namespace
}  // namespace postsift::testing
