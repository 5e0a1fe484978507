// Nothing outside the board, even as root: the real binary, run by root (as a nightly job runs
// it, and as CI runs the tests) on a board in folders that others may write, tried as a careful
// attacker would. A header file swapped for a link to another file once the board was listed,
// a header file that is such a link from the start, DELETED.LOG and ERRORS.LOG planted as links
// by another user: the file outside stays byte for byte as it was, and the run says why it left
// the line, the base or the log alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bbs/layout.h"
#include "bbs/records.h"
#include "board_plan/board_plan.h"
#include "journal/deletion_log.h"
#include "support/journal.h"
#include "terminal/pty_run.h"
#include "terminal/pty_test.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;
namespace h = layout::header;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

constexpr uid_t kNobody = 65534;

// Text such as /etc/passwd holds, 2000 bytes of it, with `statusByte` where record 1's status
// byte would be (byte 583).
Bytes passwdLike(char statusByte) {
  std::string text;
  for (int i = 0; text.size() < 2000; ++i)
    text +=
        "user" + std::to_string(i) + ":x:" + std::to_string(1000 + i) + ":100::/home/u:/bin/sh\n";
  text.resize(2000);
  text[h::kSize + h::kStatusOffset] = statusByte;
  return Bytes(text.begin(), text.end());
}

// A line naming record 1 of the file `hostPath`, with the check of record 1 in `file`: a line of
// a dry run's list, or one of DELETED.LOG.
std::string lineFor(const fs::path& hostPath, const Bytes& file, bool hit) {
  return spamDealsLine(
      hit ? "2027-01-03 04:00:01.237 pid 4242 dry run" : "2027-01-03 04:00:01.237 pid 4242",
      hostPath, file);
}

// Puts `make`'s new entry in the place of `path` in one rename, as an attacker who may write its
// folder does.
void replaceWith(const fs::path& path, const std::function<void(const fs::path&)>& make) {
  const fs::path fresh = path.string() + ".new";
  make(fresh);
  fs::rename(fresh, path);
}

class OutsideBoardRunTest : public PtyTest {
 protected:
  void SetUp() override {
    PtyTest::SetUp();
    writeGeneralBoard({message("Ann", "All", "hello"), message("Spam", "All", "SECRET deals"),
                       message("Bob", "All", "lunch")},
                      {.actionMode = "AUTO", .users = {"SPAM"}});
    fs::create_directory(dir / "etc");
  }
  fs::path general() const { return dir / "board" / "msgs" / "GENERAL.hdr"; }
  PtyOptions batch(std::vector<std::string> arguments) const {
    return {.arguments = std::move(arguments), .outputToPipe = true, .input = ""};
  }
};

// A list or a journal read from a FIFO, whose writer is the test: the program has listed the
// board's header files once it opens it, and reads the lines only once they are written.
class FifoLines {
 public:
  explicit FifoLines(const fs::path& path) : path_(path) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // A reader of our own for a moment, so that the writer's end opens at once; from then on
    // the program's read waits for the lines.
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    writer_ = ::open(path.c_str(), O_WRONLY);
    ::close(reader);
  }
  ~FifoLines() {
    if (writer_ >= 0) ::close(writer_);
  }
  // Waits until the program holds the FIFO open for reading; false after `limit`.
  bool awaitReader(std::chrono::milliseconds limit = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd end{writer_, POLLOUT, 0};
      // No reader: the writer's end says so (POLLERR).
      if (::poll(&end, 1, 10) == 1 && (end.revents & POLLERR) == 0) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  void writeAndClose(const std::string& lines) {
    EXPECT_EQ(::write(writer_, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    ::close(writer_);
    writer_ = -1;
  }

 private:
  fs::path path_;
  int writer_ = -1;
};

// The attack as it was met: a hard link of GENERAL.hdr kept elsewhere, named by a line whose
// check is that of a record of another file (anyone who reads it can work it out), and
// GENERAL.hdr replaced by a link to that file, or by a hard link of it, once the run has listed
// the board. The line is left alone and nothing outside the board changes, in --delete and in
// --undelete.
TEST_F(OutsideBoardRunTest, AHeaderSwappedAfterTheBoardWasListedIsLeftAlone) {
  struct Case {
    const char* what;
    const char* option;
    bool hit;
    char statusByte;  // of the file outside: its bit the run would change
    bool symbolic;
  } cases[] = {
      {"delete, a symbolic link", "--delete", true, 'd', true},
      {"delete, a hard link renamed over", "--delete", true, 'd', false},
      {"undelete, a symbolic link", "--undelete", false, 'e', true},
      {"undelete, a hard link renamed over", "--undelete", false, 'e', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "board");
    writeGeneralBoard({message("Ann", "All", "hello"), message("Spam", "All", "SECRET deals"),
                       message("Bob", "All", "lunch")},
                      {.actionMode = "AUTO", .users = {"SPAM"}});
    const fs::path victim = dir / "etc" / "passwd";
    writeFile(victim, passwdLike(c.statusByte));
    const Bytes outside = readFile(victim);
    const fs::path kept = dir / "kept.hdr";
    fs::remove(kept);
    fs::create_hard_link(general(), kept);
    const Bytes board = readFile(kept);

    const fs::path lines = dir / "lines";
    fs::remove(lines);
    FifoLines fifo(lines);
    PtyRun run(dir, batch({c.option, "lines"}));
    ASSERT_TRUE(fifo.awaitReader()) << run.errors();
    replaceWith(general(), [&](const fs::path& fresh) {
      if (c.symbolic) {
        fs::create_symlink(victim, fresh);
      } else {
        fs::create_hard_link(victim, fresh);
      }
    });
    fifo.writeAndClose(lineFor(kept, outside, c.hit));
    EXPECT_EQ(run.finish(), 10) << run.output() << run.errors();
    EXPECT_NE(run.output().find("lines line 1: base #1 General message #2 (From SPAM, Subject "
                                "\"deals\"): header file replaced meanwhile, left alone\n"),
              std::string::npos)
        << run.output();
    EXPECT_EQ(readFile(victim), outside);
    EXPECT_EQ(readFile(kept), board);
    fs::remove(kDeletionLogName);
  }
}

// A header file that is a link out of the board from the start: a scan passes its base over
// with the line that says why, and so does a dry run (a root dry run must not show another
// file's bytes in a transcript others may read); --delete leaves its lines alone. A board whose
// message folder is a link (moved to another disk and linked back) is searched as ever.
TEST_F(OutsideBoardRunTest, AHeaderLinkedOutOfTheBoardIsNeverOpenedAsTheBoards) {
  // The file outside has the board's own bytes: every check passes there.
  const fs::path victim = dir / "etc" / "GENERAL.hdr";
  fs::copy_file(general(), victim);
  const Bytes outside = readFile(victim);
  fs::remove(general());
  fs::create_symlink(victim, general());
  writeFile(dir / "list.txt", lineFor(general(), outside, true));
  const std::string passedOver =
      "postsift: base #1 passed over: cannot open " + directoryOf(dir / "board") +
      "msgs/GENERAL.hdr: " + general().string() + " (a symbolic link to " + victim.string() +
      ", not a regular file)\n";
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
  } cases[] = {
      {"scan", {}},
      {"dry run", {"--dry-run"}},
      {"delete", {"--delete", "list.txt"}},
      {"delete, dry run", {"--delete", "--dry-run", "list.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyRun run(dir, batch(c.arguments));
    EXPECT_EQ(run.finish(), 10) << run.output() << run.errors();
    EXPECT_EQ(readFile(victim), outside);
    if (c.arguments.size() < 2) {
      EXPECT_NE(run.errors().find(passedOver), std::string::npos) << run.errors();
      EXPECT_EQ(run.output().find("SECRET"), std::string::npos) << run.output();
    } else {
      EXPECT_NE(run.output().find("list.txt line 1: base #1 General message #2 (From SPAM, "
                                  "Subject \"deals\"): a link out of the board, left alone\n"),
                std::string::npos)
          << run.output();
    }
    fs::remove(dir / "ERRORS.LOG");
  }

  // The folder above the header file may be a link: only the last component counts.
  fs::remove(general());
  fs::rename(victim, dir / "board" / "msgs" / "GENERAL.hdr");
  fs::rename(dir / "board" / "msgs", dir / "etc" / "msgs");
  fs::create_directory_symlink(dir / "etc" / "msgs", dir / "board" / "msgs");
  PtyRun moved(dir, batch({}));
  EXPECT_EQ(moved.finish(), 0) << moved.errors();
  EXPECT_EQ(statuses(), (std::vector<int>{0, 1, 0}));
}

// DELETED.LOG and ERRORS.LOG planted as links by another user in the run's folder: neither is
// followed, and the file each leads to stays as it was (a shell's start-up file, which would
// run a caller's subject; a file with a Ctrl-Z near its end, which the log's append cuts
// there). ERRORS.LOG linked by the running user himself, or by the owner of its folder, is
// written as ever.
TEST_F(OutsideBoardRunTest, LogsPlantedAsLinksByAnotherUserAreNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives a link another owner (CI runs as root)";
  const Bytes board = readFile(general());
  // A target whose name would act on a terminal: the line shows it escaped.
  const fs::path profile = dir / "etc" / "pro\x1b[2Jfile";
  writeFile(profile, "PATH=/bin\n");
  const Bytes startUp = readFile(profile);
  const fs::path journal = dir / kDeletionLogName;
  fs::create_symlink(profile, journal);
  ASSERT_EQ(::lchown(journal.c_str(), kNobody, kNobody), 0);
  PtyRun refused(dir, batch({}));
  EXPECT_EQ(refused.finish(), 5);
  EXPECT_NE(refused.errors().find("postsift: cannot open DELETED.LOG: " + journal.string() +
                                  " (a symbolic link to " + (dir / "etc").string() +
                                  "/pro\\x1B[2Jfile, not a regular file)\n"),
            std::string::npos)
      << refused.errors();
  EXPECT_EQ(readFile(profile), startUp);
  EXPECT_EQ(readFile(general()), board);
  fs::remove(journal);
  fs::remove(dir / "ERRORS.LOG");

  // A run that fails (its configuration is missing) and would write an entry.
  const std::string kept = "an old line\r\n\x1A and more after the end of the text\r\n";
  const Bytes old(kept.begin(), kept.end());
  struct Case {
    const char* what;
    uid_t linkOwner;
    uid_t folderOwner;
    bool followed;
  } cases[] = {
      {"another user's link", kNobody, 0, false},
      {"the running user's own link", 0, 0, true},
      {"the folder owner's link", kNobody, kNobody, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir / "run";
    fs::remove_all(folder);
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
    const fs::path target = dir / "etc" / "target";
    writeFile(target, old);
    const fs::path log = folder / "ERRORS.LOG";
    fs::create_symlink(target, log);
    ASSERT_EQ(::lchown(log.c_str(), c.linkOwner, c.linkOwner), 0);
    PtyRun failing(folder, batch({"missing.cfg"}));
    EXPECT_EQ(failing.finish(), 2) << failing.errors();
    const std::string refusal = "postsift: cannot open ERRORS.LOG: " + log.string() +
                                " (a symbolic link to " + target.string() +
                                " owned by another user (uid 65534), not followed); no entry was "
                                "written\n";
    if (c.followed) {
      EXPECT_EQ(failing.errors().find("ERRORS.LOG"), std::string::npos) << failing.errors();
      // As an ERRORS.LOG is written: its old text ends at the Ctrl-Z.
      const Bytes now = readFile(target);
      const std::string text(now.begin(), now.end());
      EXPECT_TRUE(text.starts_with("an old line\r\nDate : ")) << text;
      EXPECT_NE(text.find("Run-Time ERROR 2 Has Occurred\r\n"), std::string::npos) << text;
    } else {
      // After the line of the failure that ended the run.
      EXPECT_TRUE(failing.errors().starts_with("postsift: cannot open missing.cfg"))
          << failing.errors();
      EXPECT_TRUE(failing.errors().ends_with(refusal)) << failing.errors();
      EXPECT_EQ(readFile(target), old);
      // The entry is still shown.
      EXPECT_NE(failing.output().find("Run-Time ERROR 2 Has Occurred\n"), std::string::npos);
    }
  }
}

// A list of hits and a DELETED.LOG that a run makes are their owner's alone: they may hold the
// From, To and Subject of private mail. One that is there keeps its mode.
TEST_F(OutsideBoardRunTest, NewListsAndJournalsAreTheOwnersAlone) {
  const mode_t umaskBefore = ::umask(022);
  const auto modeOf = [](const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
  };
  PtyRun listing(dir, batch({"--dry-run", "--hits", "hits.txt"}));
  EXPECT_EQ(listing.finish(), 0) << listing.errors();
  EXPECT_EQ(modeOf(dir / "hits.txt"), 0600u);
  PtyRun deleting(dir, batch({}));
  EXPECT_EQ(deleting.finish(), 0) << deleting.errors();
  EXPECT_EQ(modeOf(dir / kDeletionLogName), 0600u);
  EXPECT_EQ(journalEntries(dir / kDeletionLogName).size(), 1u);

  ASSERT_EQ(::chmod((dir / kDeletionLogName).c_str(), 0644), 0);
  PtyRun again(dir, batch({"--undelete"}));
  EXPECT_EQ(again.finish(), 0) << again.errors();
  PtyRun more(dir, batch({}));
  EXPECT_EQ(more.finish(), 0) << more.errors();
  EXPECT_EQ(modeOf(dir / kDeletionLogName), 0644u);
  // The deletion, the undelete's line of what it set back, the deletion again.
  EXPECT_EQ(journalEntries(dir / kDeletionLogName).size(), 3u);
  ::umask(umaskBefore);
}

}  // namespace
}  // namespace postsift::testing
