// The real binary with standard streams that do not behave: closed at start, a full disk, a pipe
// whose reader has gone, a pipe that nobody reads. Each run ends at once, says why, and deletes
// nothing it could not report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board_plan/board_plan.h"
#include "exit/error_texts.h"
#include "terminal/pty_test.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kClosed = -1;

// postsift_fastclock started in `directory` with descriptors 0 to 2 taken from `streams`
// (kClosed: closed, as the shell's `<&-` leaves them).
class Spawned {
 public:
  Spawned(const fs::path& directory, std::vector<std::string> arguments,
          std::array<int, 3> streams) {
    std::vector<std::string> words{POSTSIFT_FASTCLOCK_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string where = directory.string();
    pid_ = ::fork();
    if (pid_ == 0) {
      // Out of the way first, so that placing one stream cannot overwrite another's source.
      std::array<int, 3> moved{kClosed, kClosed, kClosed};
      for (int i = 0; i < 3; ++i) {
        if (streams[i] != kClosed) moved[i] = ::fcntl(streams[i], F_DUPFD, 10);
      }
      for (int i = 0; i < 3; ++i) {
        if (moved[i] != kClosed) {
          ::dup2(moved[i], i);
        } else {
          ::close(i);
        }
      }
      ::closefrom(3);
      if (::chdir(where.c_str()) != 0) ::_exit(126);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  ~Spawned() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Spawned(const Spawned&) = delete;
  Spawned& operator=(const Spawned&) = delete;

  pid_t pid() const { return pid_; }

  // The exit code, or -1 when the program had not ended within `limit` (it is killed then).
  int wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) != pid_) {
      if (std::chrono::steady_clock::now() >= deadline) return -1;
      std::this_thread::sleep_for(5ms);
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
};

struct Pipe {
  Pipe() {
    if (::pipe(ends) != 0) ends[0] = ends[1] = -1;
  }
  ~Pipe() {
    closeReader();
    closeWriter();
  }
  void closeReader() {
    if (ends[0] >= 0) ::close(ends[0]);
    ends[0] = -1;
  }
  void closeWriter() {
    if (ends[1] >= 0) ::close(ends[1]);
    ends[1] = -1;
  }
  // What is left in the pipe; the writer must be closed.
  std::string readAll() {
    std::string text;
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(ends[0], buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
  }
  int ends[2];
};

class HardEndsTest : public PtyTest {
 protected:
  void SetUp() override {
    PtyTest::SetUp();
    devNull = ::open("/dev/null", O_RDWR);
    ASSERT_GE(devNull, 0);
  }
  void TearDown() override {
    ::close(devNull);
    PtyTest::TearDown();
  }

  // One base of `count` messages, each from a listed user.
  void writeBoardOf(std::size_t count, const std::string& actionMode) const {
    writeGeneralBoard(std::vector<MessagePlan>(count, message("Spam King", "All", "Buy")),
                      {.actionMode = actionMode, .users = {"spam king"}});
  }
  // A run whose standard input has no answer for ASK ends at the first prompt as the answers'
  // end, and its transcript says so. The transcript is small enough to wait in the pipe until
  // the run has ended.
  static void expectAnswersEndedAtTheFirstPrompt(Spawned& run, Pipe& output) {
    ASSERT_EQ(run.wait(10s), 10);
    const std::string transcript = output.readAll();
    EXPECT_NE(transcript.find("End of run: answers ended at base #1 message #1.\n"),
              std::string::npos)
        << transcript;
  }
  std::string errorLog() const {
    const auto bytes = readFile(dir / "ERRORS.LOG");
    return {bytes.begin(), bytes.end()};
  }

  int devNull = -1;
};

std::string entryOf(int code) {
  return "Run-Time ERROR " + std::to_string(code) + " Has Occurred\r\n" + errorDescription(code) +
         "\r\n";
}

TEST_F(HardEndsTest, ATranscriptThatCannotBeWrittenEndsTheRunAsError101BeforeAnyDeletion) {
  writeBoardOf(3, "AUTO");
  const std::vector<int> before = statuses();
  enum class Output { kFullDisk, kClosed, kReaderGone, kAllClosed };
  const struct {
    const char* name;
    Output output;
    std::string errorLine;
  } cases[] = {
      {"full disk", Output::kFullDisk,
       "postsift: cannot write the transcript to standard output: No space left on device\n"},
      {"closed", Output::kClosed,
       "postsift: cannot write the transcript: standard output is closed\n"},
      {"reader gone", Output::kReaderGone,
       "postsift: cannot write the transcript to standard output: Broken pipe\n"},
      {"all three closed", Output::kAllClosed, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "ERRORS.LOG");
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    Pipe output;
    output.closeReader();
    Pipe errors;
    std::array<int, 3> streams{devNull, kClosed, errors.ends[1]};
    if (c.output == Output::kFullDisk) streams[1] = full;
    if (c.output == Output::kReaderGone) streams[1] = output.ends[1];
    if (c.output == Output::kAllClosed) streams = {kClosed, kClosed, kClosed};
    Spawned run(dir, {}, streams);
    ::close(full);
    errors.closeWriter();
    EXPECT_EQ(run.wait(10s), 101);
    const std::string stderrText = errors.readAll();
    EXPECT_EQ(stderrText.substr(0, stderrText.find("waits=")), c.errorLine);
    EXPECT_NE(errorLog().find(entryOf(101)), std::string::npos) << errorLog();
    EXPECT_EQ(statuses(), before);  // the banner was the first write: nothing deleted
  }
}

TEST_F(HardEndsTest, AClosedStandardInputIsTheEndOfTheAnswers) {
  writeBoardOf(2, "ASK");
  Pipe output;
  Spawned run(dir, {}, {kClosed, output.ends[1], devNull});
  output.closeWriter();
  ASSERT_NO_FATAL_FAILURE(expectAnswersEndedAtTheFirstPrompt(run, output));
  // The rest was not searched.
  EXPECT_EQ(statuses(), (std::vector<int>{0, 0}));
}

TEST_F(HardEndsTest, AConfigurationReadAsStandardInputIsNoAnswerToAsk) {
  // `postsift /dev/stdin < postsift.cfg`: the file is read through a description of its own,
  // and its first bytes ("Yy/") would answer the first two prompts.
  BasePlan base{.name = "General", .fileName = "GENERAL"};
  for (int i = 0; i < 2; ++i) base.messages.push_back(message("Spam King", "All", "Buy"));
  writeBoard(dir / "Yy", BoardPlan{.bases = {base}});
  writeConfiguration(dir / "postsift.cfg",
                     {.boardDirectory = "Yy/", .actionMode = "ASK", .users = {"spam king"}});
  const int configuration = ::open((dir / "postsift.cfg").c_str(), O_RDONLY);
  ASSERT_GE(configuration, 0);
  Pipe output;
  Spawned run(dir, {"/dev/stdin"}, {configuration, output.ends[1], devNull});
  ::close(configuration);
  output.closeWriter();
  ASSERT_NO_FATAL_FAILURE(expectAnswersEndedAtTheFirstPrompt(run, output));
  EXPECT_EQ(headerStatuses(dir / "Yy" / "msgs" / "GENERAL.hdr"), (std::vector<int>{0, 0}));
}

TEST_F(HardEndsTest, ABreakWhileNobodyReadsTheTranscriptEndsTheRunWithin255AndItsEntry) {
  // A dry run whose reports (some 20 KiB) fill a small pipe that the test never reads.
  writeBoardOf(200, "AUTO");
  Pipe output;
  ASSERT_GT(::fcntl(output.ends[0], F_SETPIPE_SZ, 8192), 0);
  Spawned run(dir, {"--dry-run"}, {devNull, output.ends[1], devNull});
  output.closeWriter();
  int queued = 0;
  int before = -1;
  for (auto until = std::chrono::steady_clock::now() + 10s;
       std::chrono::steady_clock::now() < until && (queued < 4096 || queued != before);) {
    before = queued;
    std::this_thread::sleep_for(100ms);
    ASSERT_EQ(::ioctl(output.ends[0], FIONREAD, &queued), 0);
  }
  ASSERT_GE(queued, 4096) << "the transcript did not fill the pipe";
  ASSERT_EQ(::waitpid(run.pid(), nullptr, WNOHANG), 0);  // waiting in its write

  ::kill(run.pid(), SIGTERM);
  const auto sent = std::chrono::steady_clock::now();
  EXPECT_EQ(run.wait(promptly(5s)), 255);
  EXPECT_LT(std::chrono::steady_clock::now() - sent, promptly(1s));
  EXPECT_NE(errorLog().find("Program Termination\r\n" + exitReason(255) + "\r\n"),
            std::string::npos)
      << errorLog();
}

// A dry run's outcome: its exit code, transcript and ERRORS.LOG.
struct Outcome {
  int exitCode = -1;
  std::string transcript;
  std::string errorLog;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};
void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "exit " << outcome.exitCode << "\n" << outcome.transcript << outcome.errorLog;
}

class SpecialFileTest : public HardEndsTest {
 protected:
  void SetUp() override {
    HardEndsTest::SetUp();
    // One message, whose text file is opened once: a FIFO has nothing more for a second open.
    writeBoardOf(1, "AUTO");
    // Found in the text, so that every file of the board is read.
    writeConfiguration(
        dir / "postsift.cfg",
        {.boardDirectory = directoryOf(dir / "board"), .actionMode = "AUTO", .words = {"hello"}});
  }

  Outcome dryRun() {
    fs::remove(dir / "ERRORS.LOG");
    Pipe output;
    Spawned run(dir, {"--dry-run"}, {devNull, output.ends[1], devNull});
    output.closeWriter();
    Outcome outcome;
    outcome.exitCode = run.wait(10s);
    // Each run's line names it apart from every other.
    outcome.transcript = afterRunLine(output.readAll());
    if (fs::exists(dir / "ERRORS.LOG")) outcome.errorLog = errorLog();
    return outcome;
  }
};

// Where a FIFO may stand instead of a file: each file the run reads.
const char* const kReadPlaces[] = {"postsift.cfg", "board/renegade.dat", "board/data/mbases.dat",
                                   "board/msgs/GENERAL.hdr", "board/msgs/GENERAL.dat"};

TEST_F(SpecialFileTest, AFifoWithoutAWriterIsAnEmptyFileAndOneWithAWriterIsReadToItsEnd) {
  for (const char* place : kReadPlaces) {
    SCOPED_TRACE(place);
    const fs::path file = dir / place;
    const std::vector<std::uint8_t> bytes = readFile(file);
    const Outcome asFile = dryRun();
    writeFile(file, std::vector<std::uint8_t>{});
    const Outcome asEmptyFile = dryRun();

    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    EXPECT_EQ(dryRun(), asEmptyFile);
    // A writer that is there before the program opens the FIFO, and then writes it all.
    std::thread writer([&] {
      const int fd = ::open(file.c_str(), O_WRONLY);
      if (fd < 0) return;
      [[maybe_unused]] const ssize_t written = ::write(fd, bytes.data(), bytes.size());
      ::close(fd);
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(dryRun(), asFile);
    // A writer still waiting for its reader is let go.
    const int reader = ::open(file.c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    ::close(reader);
    fs::remove(file);
    writeFile(file, bytes);
  }
}

TEST_F(SpecialFileTest, ABreakWhileAFifoIsAwaitedEndsTheRunAt255) {
  for (const char* place : kReadPlaces) {
    SCOPED_TRACE(place);
    const fs::path file = dir / place;
    const std::vector<std::uint8_t> bytes = readFile(file);
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    // A writer that never writes: the program waits for its first byte.
    const int writer = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    fs::remove(dir / "ERRORS.LOG");
    Pipe output;
    Spawned run(dir, {"--dry-run"}, {devNull, output.ends[1], devNull});
    output.closeWriter();
    // The break is sent once the program holds the FIFO open: by then it hears a break, however
    // slowly a loaded machine (or the sanitizers) brought it there.
    ASSERT_TRUE(holdsOpen(run.pid(), file, 10s)) << place;
    ::kill(run.pid(), SIGTERM);
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(run.wait(promptly(5s)), 255);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, promptly(1s));
    EXPECT_NE(output.readAll().find("End of run: broken off"), std::string::npos);
    EXPECT_NE(errorLog().find("Program Termination\r\n"), std::string::npos) << errorLog();
    ::close(writer);
    fs::remove(file);
    writeFile(file, bytes);
  }
}

}  // namespace
}  // namespace postsift::testing
