// DELETED.LOG and --undelete on the real binary, as a sysop meets them: a journal left torn or
// without its last line end by a hand, a full disk or another program; runs that journal at the
// same moment; an undelete that is stopped, that writes where nobody reads, that reads a very
// long journal, or whose journal names files that are not the board's.
#include "support/journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bbs/layout.h"
#include "bbs/records.h"
#include "board_plan/board_plan.h"
#include "journal/deletion_log.h"
#include "terminal/pty_run.h"
#include "terminal/pty_test.h"
#include "tools/fastclock.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;
namespace h = layout::header;
using namespace std::chrono_literals;

// The undelete's last line: the command that keeps what it set back, from the run `runId`.
std::string keepThem(const std::string& runId) {
  return "To keep them from the next run: postsift --keep --run \"" + escapeField(runId) + "\"\n";
}

// A program's end, started by spawn().
struct Ended {
  int exitCode = -1;  // -1: ended by a signal
  int signal = 0;
  std::string errors;
};

// Runs `program` with `arguments` in `directory`, its standard output on `output` (a file
// descriptor, /dev/null when -1) and its standard input on /dev/null; waits for it, reading
// standard error. `variables` are added to the environment ("NAME=value").
Ended spawn(const std::string& program, const std::vector<std::string>& arguments,
            const fs::path& directory, int output = -1,
            const std::vector<std::string>& variables = {}) {
  int errors[2];
  EXPECT_EQ(::pipe(errors), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(errors[0]);
    const int quiet = ::open("/dev/null", O_RDWR);
    if (quiet < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::dup2(quiet, 0);
    ::dup2(output >= 0 ? output : quiet, 1);
    ::dup2(errors[1], 2);
    for (const std::string& variable : variables) ::putenv(const_cast<char*>(variable.c_str()));
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(errors[1]);
  Ended ended;
  char chunk[4096];
  for (ssize_t got; (got = ::read(errors[0], chunk, sizeof chunk)) != 0;) {
    if (got > 0) ended.errors.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(errors[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status)) ended.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
  return ended;
}

std::string textOf(const fs::path& file) {
  const std::vector<std::uint8_t> bytes = readFile(file);
  return std::string(bytes.begin(), bytes.end());
}

// The value of `key` in postsift_fastclock's closing line, or -1.
long reported(const std::string& errors, std::string_view key) {
  const std::size_t line = errors.rfind(fastclock::kReportStart);
  const std::size_t at = errors.find(std::string(key) + "=", line);
  if (line == std::string::npos || at == std::string::npos) return -1;
  return std::stol(errors.substr(at + key.size() + 1));
}

class JournalTest : public PtyTest {
 protected:
  // The board General with `count` messages, every second one from SPAM, and postsift.cfg in
  // `where` (the test's folder by default) that deletes those in AUTO.
  void writeSpamBoard(int count, const fs::path& board, const fs::path& config) {
    std::vector<MessagePlan> messages;
    for (int i = 0; i < count; ++i)
      messages.push_back(message(i % 2 ? "Spam" : "Ann", "All", "Note " + std::to_string(i)));
    writeBoard(board,
               BoardPlan{.bases = {BasePlan{
                             .name = "General", .fileName = "GENERAL", .messages = messages}}});
    writeConfiguration(
        config, {.boardDirectory = directoryOf(board), .actionMode = "AUTO", .users = {"SPAM"}});
  }
  void writeSpamBoard(int count = 6) { writeSpamBoard(count, dir / "board", dir / "postsift.cfg"); }
  fs::path general() const { return dir / "board" / "msgs" / "GENERAL.hdr"; }

  // A run in AUTO, its transcript to a pipe.
  int scan(std::string* errors = nullptr) {
    PtyRun run(dir, {.outputToPipe = true, .input = ""});
    const int code = run.finish();
    if (errors != nullptr) *errors = run.errors();
    return code;
  }
  // A bare --undelete, its output to a pipe; the output.
  std::string undelete(int expectedCode) {
    PtyRun run(dir, {.arguments = {"--undelete"}, .outputToPipe = true, .input = ""});
    EXPECT_EQ(run.finish(), expectedCode) << run.errors();
    EXPECT_EQ(run.errors(), "");
    return run.output();
  }
  // A journal line of an earlier run for record `index` of GENERAL, whose check no longer holds.
  std::string earlierLine(std::uint64_t index, std::size_t subjectLength = 4) const {
    DeletionEntry e;
    e.run = "1998-12-31 23:59:59 pid 1";
    e.deletedAt = "1998-12-31 23:59:59";
    e.baseNumber = 1;
    e.baseName = "General";
    e.messageNumber = static_cast<std::uint32_t>(index + 1);
    e.from = "OLD";
    e.to = "ALL";
    e.subject = std::string(subjectLength, 's');
    e.why = "\"OLD\" in From Field";
    e.boardPath = directoryOf(dir / "board" / "msgs") + "GENERAL.hdr";
    e.hostPath = general().string();
    e.recordIndex = index;
    e.check = 1;
    return formatDeletionLine(e);
  }
};

// What an earlier run, a hand or a full disk left at the journal's end: the next run's lines
// stand on lines of their own after it, and a bare --undelete gives back every header byte. A
// torn line right before the run may be its own first line: it is told as not restored.
TEST_F(JournalTest, ATornOrUnendedJournalThenARunAndABareUndeleteGiveBackEveryByte) {
  const std::string old = earlierLine(0);
  const struct {
    const char* name;
    std::string before;
    bool torn;
  } cases[] = {
      {"its last line end cut by hand", old + old.substr(0, old.size() - 2), false},
      {"a line torn at 4096 bytes by a full disk", old + std::string(4096 - old.size(), 'x'), true},
      {"a Ctrl-Z between two runs, as copy /a leaves it", old + "\x1A", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeSpamBoard();
    const auto before = readFile(general());
    writeFile(dir / kDeletionLogName, c.before);
    ASSERT_EQ(scan(), 0);
    EXPECT_EQ(statuses(), (std::vector<int>{0, 1, 0, 1, 0, 1}));
    const std::string journal = textOf(dir / kDeletionLogName);
    ASSERT_EQ(journal.substr(0, c.before.size()), c.before);
    const std::string added = journal.substr(c.before.size());
    ASSERT_TRUE(added.starts_with("\r\n")) << added;
    writeFile(dir / "added.log", added.substr(2));
    EXPECT_EQ(journalEntries(dir / "added.log").size(), 3u) << "each line whole";

    const std::string out = undelete(c.torn ? 10 : 0);
    EXPECT_TRUE(out.ends_with(c.torn
                                  ? "Undelete: 4 lines, 3 restored, 0 already not deleted, 1 not "
                                    "restored.\n" +
                                        keepThem(journalEntries(dir / "added.log").at(0).run)
                                  : "Undelete: 3 lines, 3 restored, 0 already not deleted, 0 not "
                                    "restored.\n" +
                                        keepThem(journalEntries(dir / "added.log").at(0).run)))
        << out;
    EXPECT_EQ(readFile(general()), before);
    fs::remove(dir / "ERRORS.LOG");
  }
}

// A disk that fills in the middle of a journal line: the part written is cut back, the message
// is not deleted, and once there is room again the journal is whole.
TEST_F(JournalTest, ALineTheDiskHasNoRoomForIsCutBack) {
  const fs::path disk = dir / "disk";
  fs::create_directory(disk);
  // A file system of its own, 64 KiB; only root may mount one, and not in every container.
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "no small file system to fill here: " << std::strerror(errno);
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  writeSpamBoard(6, dir / "board", disk / "postsift.cfg");
  const auto before = readFile(general());
  // The old journal ends 100 bytes short of a page: the next line needs a page more.
  const std::string old = earlierLine(0, 3996 - earlierLine(0, 0).size());
  ASSERT_EQ(old.size(), 3996u);
  writeFile(disk / kDeletionLogName, old);
  // Every page of the disk taken.
  {
    std::FILE* filler = std::fopen((disk / "filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    std::setvbuf(filler, nullptr, _IONBF, 0);
    const std::string page(4096, 'f');
    while (std::fwrite(page.data(), 1, page.size(), filler) == page.size()) {
    }
    std::fclose(filler);
  }
  PtyRun full(disk, {.outputToPipe = true, .input = ""});
  EXPECT_EQ(full.finish(), 101);
  EXPECT_NE(full.errors().find("postsift: cannot write DELETED.LOG: " +
                               (disk / "DELETED.LOG").string() + " (No space left on device)\n"),
            std::string::npos)
      << full.errors();
  EXPECT_EQ(textOf(disk / kDeletionLogName), old) << "the part written is cut back";
  EXPECT_EQ(readFile(general()), before) << "no deletion without its line";

  fs::remove(disk / "filler");
  fs::remove(disk / "ERRORS.LOG");
  PtyRun roomy(disk, {.outputToPipe = true, .input = ""});
  ASSERT_EQ(roomy.finish(), 0) << roomy.errors();
  const std::string journal = textOf(disk / kDeletionLogName);
  ASSERT_EQ(journal.substr(0, old.size()), old);
  EXPECT_EQ(journalEntries(disk / kDeletionLogName).size(), 4u);
  PtyRun back(disk, {.arguments = {"--undelete"}, .outputToPipe = true, .input = ""});
  EXPECT_EQ(back.finish(), 0) << back.errors();
  EXPECT_EQ(readFile(general()), before);
}

// Not a file that a line can be added to: refused at once, before anything is searched, with
// the words for what it is.
TEST_F(JournalTest, AFifoOrADeviceNamedDeletedLogIsRefusedAtOnce) {
  writeSpamBoard();
  const auto before = readFile(general());
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string what;
  } cases[] = {
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "a pipe, not a regular file"},
      // Only root makes a device node (CI runs as root).
      {"device",
       [](const fs::path& p) { ASSERT_EQ(::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); },
       "a device, not a regular file"},
      {"link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
       "a symbolic link to /dev/null, not a regular file"},
      {"directory", [](const fs::path& p) { fs::create_directory(p); }, std::strerror(EISDIR)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string_view(c.name) == "device" && ::geteuid() != 0) continue;
    const fs::path journal = dir / kDeletionLogName;
    c.make(journal);
    PtyRun run(dir, {.outputToPipe = true, .input = ""});
    EXPECT_EQ(run.finish(10s), 5);
    EXPECT_LT(run.runTime(), promptly(1s));
    EXPECT_NE(run.errors().find("postsift: cannot open DELETED.LOG: " + journal.string() + " (" +
                                c.what + ")\n"),
              std::string::npos)
        << run.errors();
    EXPECT_EQ(run.output().find("Searching #1"), std::string::npos) << "nothing searched";
    EXPECT_EQ(readFile(general()), before);
    fs::remove(journal);
    fs::remove(dir / "ERRORS.LOG");
  }
}

// Many runs in one directory at the same moment, each on a board of its own: every deletion has
// its line, and every line is whole, on a line of its own.
TEST_F(JournalTest, RunsJournallingTogetherEachWriteWholeLines) {
  constexpr int kRuns = 16;
  constexpr int kMessages = 40;  // 20 deletions each
  for (int i = 0; i < kRuns; ++i) {
    const std::string name = "b" + std::to_string(i);
    writeSpamBoard(kMessages, dir / name, dir / (name + ".cfg"));
  }
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kRuns; ++i) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(gate[1]);
      char byte;
      while (::read(gate[0], &byte, 1) < 0) {
      }
      const int quiet = ::open("/dev/null", O_RDWR);
      if (quiet < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
      for (int fd = 0; fd <= 2; ++fd) ::dup2(quiet, fd);
      const std::string config = "b" + std::to_string(i) + ".cfg";
      ::execl(POSTSIFT_BINARY, POSTSIFT_BINARY, config.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    children.push_back(child);
  }
  ::close(gate[0]);
  ::close(gate[1]);  // every run goes
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // Every line whole (journalEntries fails on any other), each deletion once.
  std::set<std::pair<std::string, std::uint64_t>> journalled;
  for (const DeletionEntry& e : journalEntries(dir / kDeletionLogName))
    EXPECT_TRUE(journalled.insert({e.hostPath, e.recordIndex}).second) << e.hostPath;
  std::set<std::pair<std::string, std::uint64_t>> deleted;
  for (int i = 0; i < kRuns; ++i) {
    const fs::path headers = dir / ("b" + std::to_string(i)) / "msgs" / "GENERAL.hdr";
    const std::vector<int> now = headerStatuses(headers);
    for (std::size_t r = 0; r < now.size(); ++r)
      if (now[r] & h::kDeletedBit) deleted.insert({headers.string(), r});
  }
  EXPECT_EQ(deleted.size(), static_cast<std::size_t>(kRuns * kMessages / 2));
  EXPECT_EQ(journalled, deleted);
}

// An undelete of a long journal, stopped by SIGTERM as cron or a shutdown stops it, by a hang-up
// or by Ctrl-C typed on its terminal: it ends within a second, having said what it did and its
// totals so far, and leaves the terminal's modes as they were.
TEST_F(JournalTest, ABreakEndsALongUndeleteWithinASecondWithItsTotalsSoFar) {
  constexpr std::uint64_t kRecords = 2000;
  constexpr int kLines = 200000;
  std::vector<MessagePlan> messages(kRecords, message("Spam", "All", "Note"));
  for (std::uint64_t i = 0; i < kRecords; ++i) {
    messages[i].subject += std::to_string(i);
    messages[i].status = 1;
  }
  writeBoard(dir / "board",
             BoardPlan{.bases = {BasePlan{
                           .name = "General", .fileName = "GENERAL", .messages = messages}}});
  writeConfiguration(
      dir / "postsift.cfg",
      {.boardDirectory = directoryOf(dir / "board"), .actionMode = "AUTO", .users = {"SPAM"}});
  const std::vector<std::uint8_t> bytes = readFile(general());
  // A line for each record, then the same lines again and again: each one after the first
  // names a record restored already, and is left alone.
  std::string once;
  for (std::uint64_t index = 0; index < kRecords; ++index) {
    DeletionEntry e;
    e.run = "2026-12-25 03:00:12 pid 4242";
    e.deletedAt = e.run.substr(0, 19);
    e.baseNumber = 1;
    e.baseName = "General";
    e.messageNumber = static_cast<std::uint32_t>(index + 1);
    e.from = "SPAM";
    e.to = "ALL";
    e.subject = "Note" + std::to_string(index);
    e.why = "\"SPAM\" in From Field";
    e.boardPath = directoryOf(dir / "board" / "msgs") + "GENERAL.hdr";
    e.hostPath = general().string();
    e.recordIndex = index;
    e.check = recordCheck(std::span(bytes).subspan(index * h::kSize, h::kSize));
    once += formatDeletionLine(e);
  }
  std::string journal;
  for (std::uint64_t i = 0; i < kLines / kRecords; ++i) journal += once;
  writeFile(dir / kDeletionLogName, journal);

  const struct {
    const char* name;
    int signal;  // 0: Ctrl-C typed on the terminal
  } ways[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"Ctrl-C", 0}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    writeFile(general(), bytes);
    // Standard input on the terminal, for the Ctrl-C typed there.
    PtyOptions options{.arguments = {"--undelete"}, .outputToPipe = true};
    if (way.signal != 0) options.input = "";
    PtyRun run(dir, options);
    // Under way: each line restored is written down in DELETED.LOG, forced to disk, before the
    // next, which a slow disk or the sanitizers make slow.
    ASSERT_TRUE(run.waitUntil(
        [&] { return std::count(run.output().begin(), run.output().end(), '\n') >= 50; },
        std::chrono::seconds(60)));
    const auto broken = std::chrono::steady_clock::now();
    if (way.signal != 0) {
      run.signal(way.signal);
    } else {
      run.send("\x03");
    }
    EXPECT_EQ(run.finish(), 255) << run.errors();
    const auto took = std::chrono::steady_clock::now() - broken;
    EXPECT_LT(took, promptly(1s));
    std::printf("from %s to the end: %lld ms\n", way.name,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_EQ(run.errors(), "");
    if (way.signal == 0) {
      EXPECT_EQ(run.modes().c_lflag, run.modesBefore().c_lflag);
      EXPECT_EQ(run.modes().c_iflag, run.modesBefore().c_iflag);
    }

    // The totals so far are those of the lines said, which are those the header file shows.
    const std::string& out = run.output();
    const std::string kept = keepThem(journalEntries(dir / kDeletionLogName).front().run);
    ASSERT_TRUE(out.ends_with(kept))
        << out.substr(out.size() - std::min<std::size_t>(out.size(), 300));
    const std::string body = out.substr(0, out.size() - kept.size());
    const std::size_t last = body.rfind('\n', body.size() - 2) + 1;
    const std::string soFar = body.substr(last);
    const long said = std::count(body.begin(), body.begin() + static_cast<long>(last), '\n');
    long restored = 0;
    for (std::size_t at = 0; (at = body.find("): restored\n", at)) != std::string::npos; ++at)
      ++restored;
    EXPECT_LT(said, kLines);
    EXPECT_EQ(
        soFar,
        "Undelete so far: " + std::to_string(said) + " lines, " + std::to_string(restored) +
            " restored, 0 already not deleted, 0 not " + "restored" +
            (said == restored ? "" : ", " + std::to_string(said - restored) + " named again") +
            ".\n");
    const std::vector<int> now = headerStatuses(general());
    EXPECT_EQ(std::count(now.begin(), now.end(), 0), restored);
    EXPECT_FALSE(fs::exists(dir / "ERRORS.LOG"));
  }
}

// A sanitizer's build takes ten times as long a line: a million lines tell a journal kept in
// memory as well.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
constexpr long kLargeJournalLines = 1000000;
#else
constexpr long kLargeJournalLines = 5000000;
#endif

// A journal of five million short lines is read in the memory one of a thousand takes.
TEST_F(JournalTest, FiveMillionLinesAreUndoneInFlatMemory) {
  writeSpamBoard();
  ASSERT_EQ(scan(), 0);
  const std::string real = textOf(dir / kDeletionLogName);
  const auto journalOf = [&](long lines) {
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 3 + real.size());
    for (long i = 0; i < lines; ++i) text += "x\r\n";
    return text + real;
  };
  // ASan keeps what is freed for a while; the program's own memory is what is measured.
  const std::vector<std::string> variables = {"ASAN_OPTIONS=quarantine_size_mb=0"};
  writeFile(dir / "small.log", journalOf(1000));
  const Ended small =
      spawn(POSTSIFT_FASTCLOCK_BINARY, {"--undelete", "small.log"}, dir, -1, variables);
  writeFile(dir / "large.log", journalOf(kLargeJournalLines));
  const Ended large =
      spawn(POSTSIFT_FASTCLOCK_BINARY, {"--undelete", "large.log"}, dir, -1, variables);
  fs::remove(dir / "large.log");
  // Not understood, each of the short lines is not restored.
  EXPECT_EQ(small.exitCode, 10) << small.errors;
  EXPECT_EQ(large.exitCode, 10) << large.errors;
  const long smallPeak = reported(small.errors, "peak_kib");
  const long largePeak = reported(large.errors, "peak_kib");
  ASSERT_GT(smallPeak, 0) << small.errors;
  RecordProperty("peak_kib_1000_lines", std::to_string(smallPeak));
  RecordProperty("peak_kib_large", std::to_string(largePeak));
  std::printf("peak resident memory: %ld KiB for 1000 lines, %ld KiB for %ld lines\n", smallPeak,
              largePeak, kLargeJournalLines);
  // Kept, the journal alone would take 15 MB more, and each line's outcome 60 bytes; a
  // sanitizer's allocator grows by a few megabytes of its own.
  EXPECT_LT(largePeak - smallPeak, 8 * 1024) << "the journal or the output is being kept";
  EXPECT_EQ(statuses(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
}

// Output that cannot be written ends the undelete as a disk write error, never by SIGPIPE: on a
// full disk, and to a pipe whose reader has gone.
TEST_F(JournalTest, AnUndeleteWhoseOutputCannotBeWrittenEndsWith101) {
  writeSpamBoard();
  ASSERT_EQ(scan(), 0);
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  const Ended onFull = spawn(POSTSIFT_BINARY, {"--undelete"}, dir, full);
  ::close(full);
  EXPECT_EQ(onFull.exitCode, 101);
  EXPECT_EQ(onFull.errors,
            "postsift: cannot write the transcript to standard output: No space left on device\n");

  // A reader that takes the first line and goes, of more than a pipe holds.
  std::string many;
  for (int i = 0; i < 10000; ++i) many += "x\r\n";
  writeFile(dir / "many.log", many);
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const pid_t reader = ::fork();
  if (reader == 0) {
    ::close(pipe[1]);
    char byte;
    while (::read(pipe[0], &byte, 1) == 1 && byte != '\n') {
    }
    ::_exit(0);
  }
  ::close(pipe[0]);
  const Ended gone = spawn(POSTSIFT_BINARY, {"--undelete", "many.log"}, dir, pipe[1]);
  ::close(pipe[1]);
  ::waitpid(reader, nullptr, 0);
  EXPECT_EQ(gone.signal, 0);
  EXPECT_EQ(gone.exitCode, 101);
  EXPECT_EQ(gone.errors, "postsift: cannot write the transcript to standard output: Broken pipe\n");
  EXPECT_FALSE(fs::exists(dir / "ERRORS.LOG"));
}

// A log that takes both streams (>> log 2>&1) keeps the transcript's last line last.
TEST_F(JournalTest, TheBatchLogsLastLineStaysLast) {
  const int log = ::open((dir / "postsift.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  ASSERT_GE(log, 0);
  int errors[2];
  ASSERT_EQ(::pipe(errors), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    const int quiet = ::open("/dev/null", O_RDONLY);
    if (quiet < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(quiet, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    ::execl(POSTSIFT_BINARY, POSTSIFT_BINARY, "nothere.cfg", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(errors[0]);
  ::close(errors[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(log);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  const std::string text = textOf(dir / "postsift.log");
  const std::string here = fs::canonical(dir).string();
  EXPECT_TRUE(text.ends_with("  Offset:  " + text.substr(text.find("  Offset:  ") + 11, 4) +
                             "\npostsift: cannot open nothere.cfg: no \"nothere.cfg\" in " + here +
                             " (No such file or directory)\nEnd of run: error 2.\n"))
      << text;
}

// Three runs in a journal: two of one second with a repeated process id (a run that started
// and ended at once, then one more), and one of an older journal, whose id has no milliseconds,
// copied in at the end. --undelete --list shows them oldest first; --run sets back one of them,
// named by its id as listed, by enough of its start, or by its second and process id.
TEST_F(JournalTest, RunsAreListedAndSetBackOneByOne) {
  std::vector<MessagePlan> inGeneral, inLocal;
  for (int i = 0; i < 6; ++i)
    inGeneral.push_back(message("Spam", "All", "Note " + std::to_string(i)));
  for (int i = 0; i < 2; ++i)
    inLocal.push_back(message("Spam", "All", "Local " + std::to_string(i)));
  writeBoard(
      dir / "board",
      BoardPlan{.bases = {BasePlan{.name = "General", .fileName = "GENERAL", .messages = inGeneral},
                          BasePlan{.name = "Local", .fileName = "LOCAL", .messages = inLocal}}});
  writeConfiguration(
      dir / "postsift.cfg",
      {.boardDirectory = directoryOf(dir / "board"), .actionMode = "AUTO", .users = {"SPAM"}});
  const fs::path localHeaders = dir / "board" / "msgs" / "LOCAL.hdr";
  const auto generalBefore = readFile(general());
  const auto localBefore = readFile(localHeaders);
  const auto lineFor = [&](const std::string& run, const std::string& at, std::uint32_t number,
                           const std::string& name, const fs::path& file, std::uint64_t index) {
    const std::vector<std::uint8_t> bytes = readFile(file);
    DeletionEntry e;
    e.run = run;
    e.deletedAt = at;
    e.baseNumber = number;
    e.baseName = name;
    e.messageNumber = static_cast<std::uint32_t>(index + 1);
    e.from = "SPAM";
    e.to = "ALL";
    e.subject = "Note";
    e.why = "\"SPAM\" in From Field";
    e.boardPath = directoryOf(dir / "board" / "msgs") + file.filename().string();
    e.hostPath = file.string();
    e.recordIndex = index;
    e.check = recordCheck(std::span(bytes).subspan(index * h::kSize, h::kSize));
    return formatDeletionLine(e);
  };
  const std::string a = "2027-01-03 04:00:01.237 pid 4242";
  const std::string b = "2027-01-03 04:00:01.951 pid 4242";
  const std::string old = "2026-12-24 03:00:12 pid 77";
  writeFile(dir / kDeletionLogName,
            "not a journal line\r\n" +
                lineFor(a, "2027-01-03 04:00:01", 1, "General", general(), 1) +
                lineFor(b, "2027-01-03 04:00:02", 1, "General", general(), 3) +
                lineFor(b, "2027-01-03 04:00:03", 2, "Local", localHeaders, 0) +
                lineFor(old, "2026-12-24 03:00:13", 1, "General", general(), 5));
  // Each record deleted, as the runs left them.
  for (const auto& [file, indices] : {std::pair{general(), std::vector<std::uint64_t>{1, 3, 5}},
                                      std::pair{localHeaders, std::vector<std::uint64_t>{0}}}) {
    auto bytes = readFile(file);
    for (std::uint64_t i : indices) bytes[i * h::kSize + h::kStatusOffset] |= 1;
    writeFile(file, bytes);
  }
  const auto deletedGeneral = readFile(general());
  const auto deletedLocal = readFile(localHeaders);

  const auto undelete = [&](std::vector<std::string> arguments, int expectedCode) {
    arguments.insert(arguments.begin(), "--undelete");
    PtyRun run(dir, {.arguments = arguments, .outputToPipe = true, .input = ""});
    EXPECT_EQ(run.finish(), expectedCode) << run.errors();
    return std::pair{run.output(), run.errors()};
  };
  const auto [listed, listErrors] = undelete({"--list"}, 0);
  EXPECT_EQ(listErrors, "");
  EXPECT_EQ(listed,
            "2026-12-24 03:00:12 pid 77: 1 line in base #1 General, deleted 2026-12-24 03:00:13\n"
            "2027-01-03 04:00:01.237 pid 4242: 1 line in base #1 General, deleted 2027-01-03 "
            "04:00:01\n"
            "2027-01-03 04:00:01.951 pid 4242: 2 lines in bases #1 General, #2 Local, deleted from "
            "2027-01-03 04:00:02 to 2027-01-03 04:00:03\n"
            "DELETED.LOG: 3 runs, 4 lines; 1 line not understood, the first at line 1.\n");
  EXPECT_EQ(readFile(general()), deletedGeneral);

  // A second and a process id that name both runs of that second: refused, both named.
  const auto [both, bothErrors] = undelete({"--run", "2027-01-03 04:00:01 pid 4242"}, 2);
  EXPECT_EQ(both, "");
  EXPECT_EQ(bothErrors,
            "postsift: '2027-01-03 04:00:01 pid 4242' names 2 runs of DELETED.LOG; nothing was "
            "restored. Give one of them with --run:\n"
            "  2027-01-03 04:00:01.237 pid 4242 (1 line)\n"
            "  2027-01-03 04:00:01.951 pid 4242 (2 lines)\n");
  const auto [none, noneErrors] = undelete({"--run", "2027-01-04"}, 2);
  EXPECT_EQ(none, "");
  EXPECT_EQ(noneErrors,
            "postsift: no run of DELETED.LOG is named '2027-01-04'; nothing was restored "
            "(postsift --undelete --list shows its runs)\n");
  EXPECT_EQ(readFile(general()), deletedGeneral);
  EXPECT_EQ(readFile(localHeaders), deletedLocal);
  EXPECT_FALSE(fs::exists(dir / "ERRORS.LOG"));

  // Enough of its start names the second run: its two lines come back, and nothing else. Each
  // is told as its record holds it (the lines were written with a Subject of their own).
  const auto [second, secondErrors] = undelete({"--run", "2027-01-03 04:00:01.9"}, 0);
  EXPECT_EQ(secondErrors, "");
  EXPECT_EQ(second,
            "DELETED.LOG line 3: base #1 General message #4 (From SPAM, Subject \"Note 3\"): "
            "restored\n"
            "DELETED.LOG line 4: base #2 Local message #1 (From SPAM, Subject \"Local 0\"): "
            "restored\n"
            "Undelete: 2 lines, 2 restored, 0 already not deleted, 0 not restored.\n" +
                keepThem("2027-01-03 04:00:01.951 pid 4242"));
  EXPECT_EQ(statuses(), (std::vector<int>{0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(readFile(localHeaders), localBefore);
  // The older journal's id as it stands, then the first run's as listed, with the line not
  // understood right before it, which may be its own first line torn.
  EXPECT_NE(undelete({"--run", old}, 0).first.find("line 5: base #1 General message #6"),
            std::string::npos);
  EXPECT_EQ(statuses(), (std::vector<int>{0, 1, 0, 0, 0, 0}));
  const std::string first = undelete({"--run", a}, 10).first;
  EXPECT_TRUE(
      first.starts_with("DELETED.LOG line 1: line not understood (1 fields, not 13)\n"
                        "DELETED.LOG line 2: base #1 General message #2"))
      << first;
  EXPECT_EQ(readFile(general()), generalBefore);
}

// A journal line that names a file outside the board is left alone, however it names it, even
// with a check computed for that file's bytes; one that names the board's header restores.
TEST_F(JournalTest, AnUndeleteWritesOnlyTheBoardsOwnHeaderFiles) {
  writeSpamBoard();
  ASSERT_EQ(scan(), 0);
  const DeletionEntry line = journalEntries(dir / kDeletionLogName).front();
  const auto deleted = readFile(general());
  // A copy of /etc/passwd, longer than a header record, whose byte 257 + 326 k has bit 0 set.
  std::vector<std::uint8_t> passwd = readFile("/etc/passwd");
  while (passwd.size() < 3 * h::kSize) passwd.insert(passwd.end(), passwd.begin(), passwd.end());
  std::uint64_t record = 0;
  while ((passwd[record * h::kSize + h::kStatusOffset] & 1) == 0) {
    if (++record == passwd.size() / h::kSize) {
      passwd[h::kStatusOffset] |= 1;  // none there: one made
      record = 0;
    }
  }
  writeFile(dir / "passwd", passwd);
  writeFile(dir / "board" / "msgs" / "com1.hdr", passwd);
  fs::create_symlink(dir / "passwd", dir / "link");
  fs::create_symlink(general(), dir / "own");
  const std::string msgs = (dir / "board" / "msgs").string();
  const struct {
    const char* name;
    std::string path;
    bool theBoards;
  } cases[] = {
      {"a copy of /etc/passwd", (dir / "passwd").string(), false},
      {"a link to it", (dir / "link").string(), false},
      {"reached with ..", msgs + "/../../passwd", false},
      {"a Windows device name", msgs + "/com1.hdr", false},
      {"a device", "/dev/zero", false},
      {"the board's header", general().string(), true},
      {"a link to it", (dir / "own").string(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(general(), deleted);
    DeletionEntry e = line;
    e.hostPath = c.path;
    if (!c.theBoards) {
      e.recordIndex = record;
      e.check = recordCheck(std::span(passwd).subspan(record * h::kSize, h::kSize));
    }
    writeFile(dir / "wanted.log", formatDeletionLine(e));
    PtyRun run(dir, {.arguments = {"--undelete", "wanted.log"}, .outputToPipe = true, .input = ""});
    EXPECT_EQ(run.finish(), c.theBoards ? 0 : 10) << run.errors();
    EXPECT_NE(run.output().find(c.theBoards ? "): restored\n"
                                            : "): not a header file of the board of "
                                              "postsift.cfg, left alone\n"),
              std::string::npos)
        << run.output();
    EXPECT_EQ(readFile(dir / "passwd"), passwd);
    EXPECT_EQ(readFile(dir / "board" / "msgs" / "com1.hdr"), passwd);
    EXPECT_EQ(statuses()[1], c.theBoards ? 0 : 1);
  }
}

}  // namespace
}  // namespace postsift::testing

namespace postsift::testing {
namespace {

// A journal cut by hand at its front, inside the latest run's first line, and one where a torn
// last line of an earlier run has the latest run's first line glued on, as older versions left
// it: the line that cannot be read right before the run counts for it, by a bare --undelete and
// by --run alike, and by --run of the run before, whose last line it may be.
TEST_F(JournalTest, ALineThatCannotBeReadRightBeforeARunCountsForIt) {
  writeSpamBoard(36);
  const auto before = readFile(general());
  ASSERT_EQ(scan(), 0);
  const std::string latest = textOf(dir / kDeletionLogName);
  const std::vector<DeletionEntry> entries = journalEntries(dir / kDeletionLogName);
  ASSERT_EQ(entries.size(), 18u);
  const std::string id = entries[0].run;
  const auto deleted = readFile(general());
  const std::string old = earlierLine(0);
  const std::string oldId = "1998-12-31 23:59:59 pid 1";
  const struct {
    const char* name;
    std::string journal;
    long torn;  // the line that cannot be read
  } cases[] = {
      {"cut at its front", latest.substr(100), 1},
      {"glued to an earlier run's torn line", old + old.substr(0, 60) + latest, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string torn = "DELETED.LOG line " + std::to_string(c.torn) + ": line not understood";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--undelete"},
          std::vector<std::string>{"--undelete", "--run", id}}) {
      SCOPED_TRACE(arguments.size());
      writeFile(dir / kDeletionLogName, c.journal);
      writeFile(general(), deleted);
      PtyRun run(dir, {.arguments = arguments, .outputToPipe = true, .input = ""});
      EXPECT_EQ(run.finish(), 10) << run.errors();
      EXPECT_TRUE(run.output().starts_with(torn)) << run.output();
      EXPECT_NE(run.output().find("Undelete: 18 lines, 17 restored, 0 already not deleted, 1 not "
                                  "restored.\n"),
                std::string::npos)
          << run.output();
      // Every deletion but the one of the line that cannot be read is set back.
      auto expected = before;
      expected[1 * h::kSize + h::kStatusOffset] |= 1;
      EXPECT_EQ(readFile(general()), expected);
    }
  }
  // The run before: its own line, then the torn one, which may be its last.
  writeFile(dir / kDeletionLogName, cases[1].journal);
  PtyRun earlier(dir,
                 {.arguments = {"--undelete", "--run", oldId}, .outputToPipe = true, .input = ""});
  EXPECT_EQ(earlier.finish(), 10);
  EXPECT_NE(earlier.output().find("\nDELETED.LOG line 2: line not understood"), std::string::npos)
      << earlier.output();
  EXPECT_NE(earlier.output().find("Undelete: 2 lines, 0 restored, 0 already not deleted, 2 not "
                                  "restored.\n"),
            std::string::npos)
      << earlier.output();
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// 300,000 runs of a line each: --undelete --list, a prefix --run that names one of them and one
// that names them all, each in flat memory: one small record a run, nothing a line.
TEST_F(JournalTest, ThreeHundredThousandRunsAreListedAndSearchedInLittleMemory) {
  constexpr long kRuns = 300000;
  constexpr long kChosen = 150000;  // 2027-01-02 17:40:00
  writeSpamBoard();
  auto bytes = readFile(general());
  bytes[1 * h::kSize + h::kStatusOffset] |= 1;
  writeFile(general(), bytes);
  const auto runId = [](long i) {
    char text[64];
    std::snprintf(text, sizeof text, "2027-01-%02ld %02ld:%02ld:%02ld.000 pid 4242", 1 + i / 86400,
                  i / 3600 % 24, i / 60 % 60, i % 60);
    return std::string(text);
  };
  const auto journalOf = [&](long runs) {
    DeletionEntry e;
    e.deletedAt = "2027-01-01 00:00:00";
    e.baseNumber = 1;
    e.baseName = "General";
    e.from = "SPAM";
    e.to = "ALL";
    e.subject = "Note";
    e.why = "\"SPAM\" in From Field";
    e.boardPath = directoryOf(dir / "board" / "msgs") + "GENERAL.hdr";
    e.hostPath = general().string();
    std::string text;
    for (long i = 0; i < runs; ++i) {
      e.run = runId(i);
      e.recordIndex = i == kChosen ? 1 : 0;
      e.messageNumber = static_cast<std::uint32_t>(e.recordIndex + 1);
      e.check = i == kChosen ? recordCheck(std::span(bytes).subspan(h::kSize, h::kSize)) : 1;
      text += formatDeletionLine(e);
    }
    return text;
  };
  const std::vector<std::string> variables = {"ASAN_OPTIONS=quarantine_size_mb=0"};
  writeFile(dir / kDeletionLogName, journalOf(1000));
  const Ended small =
      spawn(POSTSIFT_FASTCLOCK_BINARY, {"--undelete", "--list"}, dir, -1, variables);
  ASSERT_EQ(small.exitCode, 0) << small.errors;
  const long smallPeak = reported(small.errors, "peak_kib");
  ASSERT_GT(smallPeak, 0) << small.errors;

  writeFile(dir / kDeletionLogName, journalOf(kRuns));
  const fs::path listed = dir / "listed.txt";
  const int out = ::open(listed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(out, 0);
  const Ended list =
      spawn(POSTSIFT_FASTCLOCK_BINARY, {"--undelete", "--list"}, dir, out, variables);
  ::close(out);
  EXPECT_EQ(list.exitCode, 0) << list.errors;
  const std::string text = textOf(listed);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kRuns + 1);
  EXPECT_TRUE(text.starts_with(runId(0) + ": 1 line in base #1 General, deleted 2027-01-01 "
                                          "00:00:00\n"))
      << text.substr(0, 200);
  EXPECT_TRUE(text.ends_with("DELETED.LOG: 300000 runs, 300000 lines.\n"));
  fs::remove(listed);

  const Ended one = spawn(POSTSIFT_FASTCLOCK_BINARY, {"--undelete", "--run", "2027-01-02 17:40:00"},
                          dir, -1, variables);
  EXPECT_EQ(one.exitCode, 0) << one.errors;
  EXPECT_EQ(statuses()[1], 0) << "the one run named is set back";
  const Ended all =
      spawn(POSTSIFT_FASTCLOCK_BINARY, {"--undelete", "--run", "2027-01"}, dir, -1, variables);
  EXPECT_EQ(all.exitCode, 2);
  EXPECT_NE(all.errors.find("postsift: '2027-01' names 300000 runs of DELETED.LOG; nothing was "
                            "restored. Give one of them with --run:\n  " +
                            runId(0) + " (1 line)\n"),
            std::string::npos)
      << all.errors.substr(0, 300);
  EXPECT_NE(all.errors.find("\n  and 299980 more\n"), std::string::npos);

  for (const auto& [name, ended] :
       {std::pair{"--list", &list}, std::pair{"--run one", &one}, std::pair{"--run all", &all}}) {
    SCOPED_TRACE(name);
    const long peak = reported(ended->errors, "peak_kib");
    ASSERT_GT(peak, 0) << ended->errors;
    RecordProperty(std::string("peak_kib_300000_runs ") + name, std::to_string(peak));
    std::printf("peak resident memory, %s: %ld KiB for 1000 runs, %ld KiB for %ld runs\n", name,
                smallPeak, peak, kRuns);
    // A sanitizer's allocator takes its own; what the runs add is what is held to.
    EXPECT_LT(kSanitized ? peak - smallPeak : peak, 64 * 1024);
    EXPECT_LT(peak - smallPeak, 32 * 1024) << "the runs' records are larger than they need be";
  }
}

}  // namespace
}  // namespace postsift::testing

namespace postsift::testing {
namespace {

// After --undelete, --undelete --list shows the run set back, and a second bare --undelete takes
// the same deletion run again, never the undelete's lines.
TEST_F(JournalTest, TheRunSetBackIsListedAndASecondUndeleteTakesItAgain) {
  writeSpamBoard();
  ASSERT_EQ(scan(), 0);
  const std::string deletionRun = journalEntries(dir / kDeletionLogName).front().run;
  undelete(0);
  const std::vector<DeletionEntry> entries = journalEntries(dir / kDeletionLogName);
  ASSERT_EQ(entries.size(), 6u);
  const std::string undeleteRun = entries.back().run;
  ASSERT_TRUE(undeleteRun.ends_with(" undelete")) << undeleteRun;
  const std::string undeleteId = undeleteRun.substr(0, undeleteRun.size() - 9);
  const std::string at = entries.back().deletedAt;

  PtyRun list(dir, {.arguments = {"--undelete", "--list"}, .outputToPipe = true, .input = ""});
  EXPECT_EQ(list.finish(), 0);
  EXPECT_NE(list.output().find(deletionRun + ": 3 lines in base #1 General, deleted "),
            std::string::npos)
      << list.output();
  EXPECT_NE(list.output().find("; 3 set back " + at + " by run " + undeleteId + "\n"),
            std::string::npos)
      << list.output();
  EXPECT_NE(list.output().find(undeleteRun + ": 3 lines in base #1 General, set back " + at +
                               ", of run " + deletionRun + "\n"),
            std::string::npos)
      << list.output();

  const std::string again = undelete(0);
  EXPECT_EQ(std::count(again.begin(), again.end(), '\n'), 5) << again;
  for (const std::string line : {"line 1: ", "line 2: ", "line 3: "})
    EXPECT_NE(again.find("DELETED.LOG " + line), std::string::npos) << again;
  EXPECT_NE(
      again.find("): already not deleted, set back by run " + undeleteId + " at " + at + "\n"),
      std::string::npos)
      << again;
  EXPECT_NE(again.find("Undelete: 3 lines, 0 restored, 3 already not deleted, 0 not restored.\n"),
            std::string::npos);
  EXPECT_EQ(journalEntries(dir / kDeletionLogName).size(), 6u);
}

}  // namespace
}  // namespace postsift::testing
