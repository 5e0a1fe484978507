// What the sysop kept stays kept, on the real binary: --keep from a list and after an undelete,
// the next AUTO, ASK and dry runs, a pack of the base, an edit, a KEEP.LOG line not understood,
// and a million lines of KEEP.LOG in flat memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "bbs/layout.h"
#include "board_plan/board_plan.h"
#include "journal/deletion_log.h"
#include "journal/keep_log.h"
#include "support/journal.h"
#include "terminal/pty_run.h"
#include "terminal/pty_test.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Ran {
  int code = -1;
  std::string output;
  std::string errors;
};

class KeepTest : public PtyTest {
 protected:
  void SetUp() override {
    PtyTest::SetUp();
    messages = {
        message("Ann", "All", "Hello", {"a harmless message, packed away later"}),
        message("Spam King", "All", "Cheap watches", {"buy now"}),
        message("Bob", "All", "Casino night", {"at eight", "bring friends"}),
        message("Carol", "All", "Lunch", {"the casino is closed"}),
    };
    writeGeneralBoard(
        messages,
        {.fieldMode = "BOTH", .actionMode = "AUTO", .users = {"SPAM KING"}, .words = {"CASINO"}});
  }
  // A batch run (output to a pipe, no keys).
  Ran run(const std::vector<std::string>& arguments) {
    PtyRun p(dir, {.arguments = arguments, .outputToPipe = true, .input = ""});
    Ran r;
    r.code = p.finish(60s);
    r.output = p.output();
    r.errors = p.errors();
    return r;
  }
  fs::path headers() const { return dir / "board" / "msgs" / "GENERAL.hdr"; }
  void setStatuses(const std::vector<int>& statuses) {
    for (std::size_t i = 0; i < statuses.size(); ++i)
      messages[i].status = static_cast<std::uint8_t>(statuses[i]);
    writeBaseFiles(dir / "board" / "msgs", "GENERAL.hdr", "GENERAL.dat", messages);
  }
  void setConfiguration(const std::string& actionMode) {
    writeConfiguration(dir / "postsift.cfg", {.boardDirectory = directoryOf(dir / "board"),
                                              .fieldMode = "BOTH",
                                              .actionMode = actionMode,
                                              .users = {"SPAM KING"},
                                              .words = {"CASINO"}});
  }
  // The lines of a file, each with its CR LF.
  static std::vector<std::string> linesOf(const fs::path& file) {
    const std::vector<std::uint8_t> bytes = readFile(file);
    const std::string text(bytes.begin(), bytes.end());
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find("\r\n", at);
      lines.push_back(text.substr(at, end + 2 - at));
      at = end + 2;
    }
    return lines;
  }

  std::vector<MessagePlan> messages;
};

TEST_F(KeepTest, WhatTheSysopKeptStaysKeptThroughAPackUntilItIsEdited) {
  // The review: a dry run's list, the line of the message to keep moved to a file of its own.
  Ran dry = run({"--dry-run", "--hits", "hits.txt"});
  ASSERT_EQ(dry.code, 0) << dry.errors;
  const std::vector<std::string> hits = linesOf(dir / "hits.txt");
  ASSERT_EQ(hits.size(), 3u);
  ASSERT_NE(hits[0].find("SPAM KING"), std::string::npos);
  writeFile(dir / "keep.txt", hits[0]);
  writeFile(dir / "hits.txt", hits[1] + hits[2]);
  const std::vector<std::uint8_t> untouched = readFile(headers());

  // Tried first: it says what it would do and writes nothing.
  Ran tried = run({"--keep", "--dry-run", "keep.txt"});
  EXPECT_EQ(tried.code, 0) << tried.errors;
  EXPECT_NE(tried.output.find("(From SPAM KING, Subject \"Cheap watches\"): would be kept\n"),
            std::string::npos)
      << tried.output;
  EXPECT_FALSE(fs::exists(dir / "KEEP.LOG"));

  Ran kept = run({"--keep", "keep.txt"});
  EXPECT_EQ(kept.code, 0) << kept.errors;
  EXPECT_EQ(kept.output,
            "keep.txt line 1: base #1 General message #2 (From SPAM KING, Subject \"Cheap "
            "watches\"): kept from now on\n"
            "Keep: 1 line, 1 kept from now on, 0 already kept, 0 not kept.\n");
  EXPECT_EQ(readFile(headers()), untouched) << "--keep sets no bit";
  const std::vector<std::string> keepLog = linesOf(dir / "KEEP.LOG");
  ASSERT_EQ(keepLog.size(), 1u);
  const std::optional<KeepLine> line =
      parseKeepLine(std::string_view(keepLog[0]).substr(0, keepLog[0].size() - 2), nullptr);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->message.baseFileName, "GENERAL");
  EXPECT_EQ(line->message.subject, "Cheap watches");
  EXPECT_EQ(line->message.from[1], "Spam King");
  EXPECT_EQ(fs::status(dir / "KEEP.LOG").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // Once is enough.
  Ran again = run({"--keep", "--dry-run", "keep.txt"});
  EXPECT_EQ(again.code, 0);
  EXPECT_NE(again.output.find("): already kept\n"), std::string::npos) << again.output;
  EXPECT_EQ(linesOf(dir / "KEEP.LOG").size(), 1u);

  // The nightly AUTO run deletes the other two and passes the kept one by.
  Ran nightly = run({});
  ASSERT_EQ(nightly.code, 0) << nightly.errors;
  EXPECT_EQ(headerStatuses(headers()), (std::vector<int>{0, 0, 1, 1}));
  EXPECT_EQ(nightly.output.find("SPAM KING"), std::string::npos) << nightly.output;
  EXPECT_NE(nightly.output.find("2 deleted, 1 kept by KEEP.LOG"), std::string::npos)
      << nightly.output;

  // Two set back, and kept as the undelete says.
  Ran back = run({"--undelete"});
  ASSERT_EQ(back.code, 0) << back.errors;
  EXPECT_EQ(headerStatuses(headers()), (std::vector<int>{0, 0, 0, 0}));
  std::smatch command;
  ASSERT_TRUE(std::regex_search(
      back.output, command,
      std::regex("\nTo keep them from the next run: postsift --keep --run \"([^\"]+)\"\n$")))
      << back.output;
  EXPECT_EQ(command[1].str(), escapeField(journalEntries(dir / kDeletionLogName).at(0).run));
  Ran keptBack = run({"--keep", "--run", command[1].str()});
  EXPECT_EQ(keptBack.code, 0) << keptBack.errors;
  EXPECT_NE(keptBack.output.find("Keep: 2 lines, 2 kept from now on, 0 already kept, 0 not "
                                 "kept.\n"),
            std::string::npos)
      << keptBack.output;
  EXPECT_EQ(linesOf(dir / "KEEP.LOG").size(), 3u);
  // A line of KEEP.LOG is none that --delete or --undelete acts on.
  Ran deleteKeepLog = run({"--delete", "KEEP.LOG"});
  EXPECT_EQ(deleteKeepLog.code, 10);
  EXPECT_NE(deleteKeepLog.output.find("KEEP.LOG line 1: a line of KEEP.LOG, left alone\n"),
            std::string::npos)
      << deleteKeepLog.output;
  EXPECT_EQ(run({"--undelete", "KEEP.LOG"}).code, 10);
  EXPECT_EQ(headerStatuses(headers()), (std::vector<int>{0, 0, 0, 0}));

  // Not reported by AUTO, ASK (no prompt: its answers are none) or a dry run; nothing listed.
  const std::vector<std::uint8_t> before = readFile(headers());
  for (const std::string mode : {"AUTO", "ASK"}) {
    SCOPED_TRACE(mode);
    setConfiguration(mode);
    Ran r = run({});
    EXPECT_EQ(r.code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("3 kept by KEEP.LOG."), std::string::npos) << r.output;
    EXPECT_EQ(readFile(headers()), before);
  }
  fs::remove(dir / "hits2.txt");
  Ran listed = run({"--dry-run", "--hits", "hits2.txt"});
  EXPECT_EQ(listed.code, 0);
  EXPECT_NE(listed.output.find("0 would have been deleted, 3 kept by KEEP.LOG; 0 hits listed"),
            std::string::npos)
      << listed.output;
  EXPECT_EQ(readFile(dir / "hits2.txt").size(), 0u);

  // The board packs the base: the first message goes, records move up and texts move down.
  messages.erase(messages.begin());
  writeBaseFiles(dir / "board" / "msgs", "GENERAL.hdr", "GENERAL.dat", messages);
  setConfiguration("AUTO");
  Ran packed = run({});
  EXPECT_EQ(packed.code, 0) << packed.errors;
  EXPECT_NE(packed.output.find("0 deleted, 3 kept by KEEP.LOG."), std::string::npos)
      << packed.output;
  EXPECT_EQ(headerStatuses(headers()), (std::vector<int>{0, 0, 0}));

  // An edited subject, and a text edited to the same size, are judged again.
  messages[0].subject = "Cheap watches!";
  messages[1].lines[1] = "bring fiends";
  messages[1].lines[0] = "at eight!";
  writeBaseFiles(dir / "board" / "msgs", "GENERAL.hdr", "GENERAL.dat", messages);
  Ran edited = run({});
  EXPECT_EQ(edited.code, 0) << edited.errors;
  EXPECT_NE(edited.output.find("2 deleted, 1 kept by KEEP.LOG."), std::string::npos)
      << edited.output;
  EXPECT_EQ(headerStatuses(headers()), (std::vector<int>{1, 1, 0}));
}

// The undelete's command names the configuration it was given, quoted for the shell, and a
// journal of one's own; typed back, it keeps what was set back.
TEST_F(KeepTest, TheUndeleteNamesTheCommandThatKeepsWhatItSetBack) {
  fs::rename(dir / "postsift.cfg", dir / "my board.cfg");
  ASSERT_EQ(run({"my board.cfg"}).code, 0);
  fs::copy_file(dir / kDeletionLogName, dir / "old.log");
  const std::string id = escapeField(journalEntries(dir / kDeletionLogName).at(0).run);
  Ran back = run({"--undelete", "--config", "my board.cfg"});
  EXPECT_EQ(back.code, 0) << back.errors;
  EXPECT_TRUE(back.output.ends_with("\nTo keep them from the next run: postsift --keep --run \"" +
                                    id + "\" --config 'my board.cfg'\n"))
      << back.output;
  ASSERT_EQ(run({"my board.cfg"}).code, 0);
  Ran own = run({"--undelete", "old.log", "--config", "my board.cfg"});
  EXPECT_EQ(own.code, 0) << own.errors;
  EXPECT_TRUE(own.output.ends_with(
      "\nTo keep them from the next run: postsift --keep old.log --config 'my board.cfg'\n"))
      << own.output;
  Ran kept = run({"--keep", "old.log", "--config", "my board.cfg"});
  EXPECT_EQ(kept.code, 0) << kept.output << kept.errors;
  EXPECT_NE(kept.output.find("Keep: 3 lines, 3 kept from now on, "), std::string::npos)
      << kept.output;
  const std::vector<std::uint8_t> before = readFile(headers());
  EXPECT_EQ(run({"my board.cfg"}).code, 0);
  EXPECT_EQ(readFile(headers()), before);
  // A dry run sets nothing back: it names no command.
  EXPECT_EQ(run({"--undelete", "-n", "--config", "my board.cfg"}).output.find("To keep them"),
            std::string::npos);
}

// A line of KEEP.LOG not understood may have kept a message: a run that may delete stops
// before any search (106, as a doubtful configuration line), a dry run says so and goes on.
TEST_F(KeepTest, ALineNotUnderstoodStopsARunThatMayDelete) {
  ASSERT_EQ(run({"--dry-run", "--hits", "hits.txt"}).code, 0);
  ASSERT_EQ(run({"--keep", "hits.txt"}).code, 0);
  std::vector<std::string> keepLog = linesOf(dir / "KEEP.LOG");
  ASSERT_EQ(keepLog.size(), 3u);
  // Saved by Notepad: the last line without its line end is whole all the same.
  std::string text = keepLog[0] + "\r\n" + keepLog[1] + keepLog[2];
  text.resize(text.size() - 2);
  writeFile(dir / "KEEP.LOG", text);
  const std::vector<std::uint8_t> before = readFile(headers());
  Ran clean = run({});
  EXPECT_EQ(clean.code, 0) << clean.errors;
  EXPECT_NE(clean.output.find("0 deleted, 3 kept by KEEP.LOG."), std::string::npos) << clean.output;

  keepLog[1].insert(keepLog[1].find('\t'), "X");  // its run marked no more
  writeFile(dir / "KEEP.LOG", keepLog[0] + "\r\n" + keepLog[1] + keepLog[2]);
  Ran stopped = run({});
  EXPECT_EQ(stopped.code, 106);
  EXPECT_EQ(stopped.errors,
            "postsift: KEEP.LOG line 3: not understood (the run is not marked \" keep\"); "
            "nothing was searched, so that nothing kept is deleted. Mend or remove the line.\n");
  EXPECT_EQ(stopped.output.find("Searching"), std::string::npos) << stopped.output;
  EXPECT_EQ(readFile(headers()), before);
  EXPECT_TRUE(fs::exists(dir / "ERRORS.LOG"));

  Ran dry = run({"--dry-run"});
  EXPECT_EQ(dry.code, 0);
  EXPECT_EQ(dry.errors,
            "postsift: KEEP.LOG line 3: not understood (the run is not marked \" keep\"); the dry "
            "run goes on without it, a run that may delete stops here\n");
  EXPECT_NE(dry.output.find("1 would have been deleted, 2 kept by KEEP.LOG"), std::string::npos)
      << dry.output;
}

// A text that cannot be read to tell whether KEEP.LOG keeps the message: neither asked about
// nor deleted, named on standard error, and the run, which goes on, ends 10.
TEST_F(KeepTest, AKeptMessageWhoseTextCannotBeReadIsLeftAlone) {
  // Bob's message last: a text cut inside it leaves every other one whole.
  messages.pop_back();
  writeBaseFiles(dir / "board" / "msgs", "GENERAL.hdr", "GENERAL.dat", messages);
  ASSERT_EQ(run({"--dry-run", "--hits", "hits.txt"}).code, 0);
  ASSERT_EQ(run({"--keep", "hits.txt"}).code, 0);
  // Cut inside its second line: the walk reads its first, whose subject is the hit, and the
  // look at KEEP.LOG wants all of it.
  const std::vector<std::uint8_t> text = readFile(dir / "board" / "msgs" / "GENERAL.dat");
  const std::size_t secondLine = text.size() - (1 + messages[2].lines[1].size());
  writeFile(
      dir / "board" / "msgs" / "GENERAL.dat",
      std::vector<std::uint8_t>(text.begin(), text.begin() + static_cast<long>(secondLine) + 3));
  Ran r = run({});
  EXPECT_EQ(r.code, 10) << r.output << r.errors;
  EXPECT_NE(r.errors.find("postsift: base #1 message #3 may be kept by KEEP.LOG, and its text "
                          "cannot be read to tell; not asked about, not deleted: "),
            std::string::npos)
      << r.errors;
  EXPECT_EQ(headerStatuses(headers()), (std::vector<int>{0, 0, 0}));
  EXPECT_NE(r.output.find("0 deleted, 1 kept by KEEP.LOG; 1 message unjudged (text "
                          "unread for KEEP.LOG)."),
            std::string::npos)
      << r.output;
}

// A million lines of KEEP.LOG are read into the index within 64 MiB of the whole process.
TEST_F(KeepTest, AMillionKeepLinesFitIn64MiB) {
  ASSERT_EQ(run({"--dry-run", "--hits", "hits.txt"}).code, 0);
  ASSERT_EQ(run({"--keep", "hits.txt"}).code, 0);
  const std::vector<std::string> real = linesOf(dir / "KEEP.LOG");
  ASSERT_EQ(real.size(), 3u);
  std::optional<KeepLine> model =
      parseKeepLine(std::string_view(real[0]).substr(0, real[0].size() - 2), nullptr);
  ASSERT_TRUE(model);
  {
    std::ofstream out(dir / "KEEP.LOG", std::ios::binary | std::ios::app);
    for (int i = 0; i < 1'000'000; ++i) {
      KeptMessage m = model->message;
      m.subject = "kept " + std::to_string(i);
      m.textCheck = static_cast<std::uint64_t>(i) * 2654435761u;
      DeletionEntry e = model->entry;
      e.run.resize(e.run.size() - kKeepMark.size());
      out << formatKeepLine(e, m);
    }
  }
  // Run by hand, for its peak resident memory; ASan's quarantine would keep what is freed.
  const auto peakKiB = [&] {
    const pid_t child = ::fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      if (null < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::setenv("ASAN_OPTIONS", "quarantine_size_mb=0", 1);
      ::execl(POSTSIFT_FASTCLOCK_BINARY, POSTSIFT_FASTCLOCK_BINARY, "--dry-run",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    EXPECT_EQ(::wait4(child, &status, 0, &usage), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return usage.ru_maxrss;
  };
  const long large = peakKiB();
  writeFile(dir / "KEEP.LOG", real[0] + real[1] + real[2]);
  const long small = peakKiB();
  std::printf("peak resident memory: %ld KiB with 3 lines of KEEP.LOG, %ld KiB with a million\n",
              small, large);
  EXPECT_LT(large - small, 64L * 1024);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_UNDEFINED__)
  EXPECT_LT(large, 64L * 1024) << "the whole process, in a build without a sanitizer";
#endif
}

}  // namespace
}  // namespace postsift::testing
