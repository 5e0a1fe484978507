// ERRORS.LOG as the real program writes it when many runs end at the same moment in one
// directory, and when the disk fills in the middle of an entry.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "board_plan/board_plan.h"
#include "support/error_log.h"
#include "terminal/pty_test.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;

// The entry of a run without its configuration, its date and address as any run has them.
const std::string kEntryPattern =
    "Date : [0-9]{1,2}/[0-9]{1,2}/[0-9]{4}\r\n"
    "Run-Time ERROR 2 Has Occurred\r\n"
    "DOS ERROR :File Not Found\r\n"
    "Address of error:\r\n"
    "  Segment: [0-9A-F]{4}\r\n"
    "  Offset:  [0-9A-F]{4}\r\n" +
    kEntrySeparator + "\r\n";

class SharedLogTest : public PtyTest {
 protected:
  // Starts `count` runs of the program in the test's folder, none with a configuration; each
  // waits until all have started, then they go at once. `prepare` runs in each child before
  // the program starts. The exit codes; standard error of the first run is kept in `errors`.
  std::vector<int> runTogether(int count, const std::function<void()>& prepare = {}) {
    int gate[2];
    int firstErrors[2];
    EXPECT_EQ(::pipe(gate), 0);
    EXPECT_EQ(::pipe(firstErrors), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
      const pid_t child = ::fork();
      if (child == 0) {
        ::close(gate[1]);
        ::close(firstErrors[0]);
        char byte;
        while (::read(gate[0], &byte, 1) < 0) {
        }
        ::close(gate[0]);
        const int quiet = ::open("/dev/null", O_RDWR);
        if (quiet < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
        ::dup2(quiet, 0);
        ::dup2(quiet, 1);
        ::dup2(i == 0 ? firstErrors[1] : quiet, 2);
        if (prepare) prepare();
        ::execl(POSTSIFT_BINARY, POSTSIFT_BINARY, static_cast<char*>(nullptr));
        ::_exit(127);
      }
      children.push_back(child);
    }
    ::close(gate[0]);
    ::close(firstErrors[1]);
    ::close(gate[1]);  // every run goes
    errors.clear();
    char chunk[4096];
    for (ssize_t got; (got = ::read(firstErrors[0], chunk, sizeof chunk)) != 0;) {
      if (got > 0) errors.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(firstErrors[0]);
    std::vector<int> codes;
    for (const pid_t child : children) {
      int status = 0;
      ::waitpid(child, &status, 0);
      codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return codes;
  }

  std::string errors;

  std::string log() { return errorLogText(dir / "ERRORS.LOG"); }
};

struct Before {
  const char* name;
  std::optional<std::string> log;  // unset: no ERRORS.LOG
  std::string kept;                // what stays of it
};

TEST_F(SharedLogTest, RunsEndingTogetherEachLeaveAWholeEntry) {
  constexpr int kRuns = 24;
  const std::string old =
      logLines({"Date : 1/2/1998", "Program Termination", "1", kEntrySeparator});
  const Before cases[] = {
      {"absent", std::nullopt, ""},
      {"present", old, old},
      // The first run to take the lock cuts at the Ctrl-Z; the others find none.
      {"ctrlZ", old + "\x1A junk", old},
  };
  for (const Before& before : cases) {
    SCOPED_TRACE(before.name);
    fs::remove(dir / "ERRORS.LOG");
    if (before.log) writeFile(dir / "ERRORS.LOG", *before.log);
    EXPECT_EQ(runTogether(kRuns), std::vector<int>(kRuns, 2));
    const std::string text = log();
    ASSERT_EQ(text.substr(0, before.kept.size()), before.kept);
    const std::string added = text.substr(before.kept.size());
    const std::regex entry(kEntryPattern);
    const auto whole = std::distance(std::sregex_iterator(added.begin(), added.end(), entry),
                                     std::sregex_iterator());
    EXPECT_EQ(whole, kRuns);
    std::string rest = std::regex_replace(added, entry, "");
    EXPECT_EQ(rest, "") << "nothing but whole entries";
  }
}

TEST_F(SharedLogTest, AnEntryTheDiskHasNoRoomForIsTakenBackAndBothCausesAreNamed) {
  const std::string old =
      logLines({"Date : 1/2/1998", "Program Termination", "1", kEntrySeparator});
  writeFile(dir / "ERRORS.LOG", old);
  // Room for part of the entry only: the write stops there with "File too large", as on a
  // full disk.
  const rlim_t room = old.size() + 40;
  const std::vector<int> codes = runTogether(1, [room] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{room, room};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(codes, std::vector<int>{101});
  EXPECT_EQ(log(), old) << "the part written is cut off again";
  const std::string here = fs::canonical(dir).string();
  EXPECT_EQ(errors, "postsift: cannot open postsift.cfg: no \"postsift.cfg\" in " + here +
                        " (No such file or directory)\n"
                        "postsift: cannot write ERRORS.LOG: " +
                        here + "/ERRORS.LOG (File too large)\n");
}

}  // namespace
}  // namespace postsift::testing
