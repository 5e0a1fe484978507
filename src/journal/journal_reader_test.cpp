/*
 * Checks the journal reader against real files in a temporary directory: how bytes are cut into
 * lines, what becomes of a line past the length limit, and which kinds of path open. The fixture
 * makes a new directory for each test, writes the bytes to a file there, and can read that file to
 * its end into a vector of lines. A test that appends between open and read, or reads twice,
 * drives a reader by hand instead. The device, directory and pipe cases are built only outside
 * Windows, since they need mkfifo and /dev/zero.
 */
#include "journal/journal_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace postsift {
namespace {

namespace fs = std::filesystem;

class JournalReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // create_directory gives false when the directory already exists, so a clash of names draws
    // another number instead of sharing a directory.
    do {
      dir_ = fs::temp_directory_path() / ("postsift-journal-" + std::to_string(random()));
    } while (!fs::create_directory(dir_));
  }
  void TearDown() override {
    std::error_code ignored;
    // With an error_code a failed removal is dropped here instead of being thrown out of TearDown.
    fs::remove_all(dir_, ignored);
  }
  std::string write(const std::string& bytes) {
    const fs::path path = dir_ / "journal.log";
    // The temporary stream is destroyed at the end of this statement, so the bytes are flushed and
    // the file closed before a reader opens it. Binary mode keeps Windows from writing LF as CR
    // LF.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  // Every line of `bytes`, as the reader gives them.
  std::vector<JournalLine> lines(const std::string& bytes) {
    JournalReader reader;
    // EXPECT and not ASSERT: ASSERT returns without a value, which a function giving a vector
    // cannot do.
    EXPECT_EQ(reader.open(write(bytes), false), platform::dosError::kNone);
    std::vector<JournalLine> all;
    for (;;) {
      JournalLine line;
      bool ended = false;
      EXPECT_EQ(reader.next(line, ended), platform::dosError::kNone);
      // The end comes from a call of its own that gives no line, so it is looked at before the
      // line is stored.
      if (ended) break;
      all.push_back(line);
    }
    reader.close();
    return all;
  }
  static std::vector<std::string> texts(const std::vector<JournalLine>& lines) {
    std::vector<std::string> out;
    for (const JournalLine& line : lines) out.push_back(line.text);
    return out;
  }

  fs::path dir_;
};

TEST_F(JournalReaderTest, LineEndsAndEveryByteOfTheText) {
  using Texts = std::vector<std::string>;
  const struct {
    std::string bytes;
    Texts texts;
    bool lastUnended = false;
  } cases[] = {
      {"", {}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}, true},  // the last line needs no line end
      {"a\r\r\nb\n\n", {"a", "", "b", ""}},
      {"a\r", {"a"}},
      // A Ctrl-Z is a byte of its line, and later lines are read on.
      {"a\x1A"
       "b\r\n\x1A\r\nc\r\n",
       {"a\x1A"
        "b",
        "\x1A", "c"}},
      {std::string("z\0z\r\n", 5), {std::string("z\0z", 3)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    const std::vector<JournalLine> read = lines(c.bytes);
    EXPECT_EQ(texts(read), c.texts);
    for (std::size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].number, static_cast<long>(i) + 1);
      EXPECT_FALSE(read[i].tooLong);
      // Only the last line may be unended: of "a\r\nb\nc\rd" that is "d", index 3 of 4.
      EXPECT_EQ(read[i].unended, c.lastUnended && i + 1 == read.size());
    }
  }
}

TEST_F(JournalReaderTest, ALongLineIsToldAndItsRestSkippedWherever64KiBReadsEnd) {
  // A line longer than the most kept, then a CR LF that straddles the end of the first read.
  const std::string longLine(65535, 'x');
  // The CR is at offset 65535, the last byte of the first 65536-byte read, and the LF opens the
  // second. Taken as a line end of its own, that LF would give an empty line before "next", and
  // five lines instead of four.
  const std::vector<JournalLine> read =
      lines(longLine + "\r\nnext\r\n" + std::string(kLongestJournalLine, 'y') + "\r\nend");
  ASSERT_EQ(read.size(), 4u);
  EXPECT_TRUE(read[0].tooLong);
  EXPECT_EQ(read[0].text, std::string(kLongestJournalLine, 'x'));
  EXPECT_EQ(read[1].text, "next");
  EXPECT_EQ(read[1].number, 2);
  EXPECT_FALSE(read[2].tooLong) << "the longest line taken is taken";
  EXPECT_EQ(read[3].text, "end");
}

TEST_F(JournalReaderTest, ReadsTheJournalAsItStoodWhenOpenedAndAgainFromItsStart) {
  const std::string path = write("one\r\ntwo\r\n");
  JournalReader reader;
  ASSERT_EQ(reader.open(path, false), platform::dosError::kNone);
  // Nothing has been read yet, so it is the size taken at the open, 10 bytes, that keeps "three"
  // out, not a buffer filled earlier.
  std::ofstream(path, std::ios::binary | std::ios::app) << "three\r\n";
  JournalLine line;
  bool ended = false;
  for (const char* expected : {"one", "two"}) {
    ASSERT_EQ(reader.next(line, ended), platform::dosError::kNone);
    EXPECT_EQ(line.text, expected);
  }
  ASSERT_EQ(reader.next(line, ended), platform::dosError::kNone);
  EXPECT_TRUE(ended) << "a line appended after the open is not read";
  reader.restart();
  ASSERT_EQ(reader.next(line, ended), platform::dosError::kNone);
  EXPECT_EQ(line.text, "one");
  EXPECT_EQ(line.number, 1);
}

#ifndef _WIN32
TEST_F(JournalReaderTest, ADeviceOrADirectoryIsRefusedAPipeOnlyWhenAllowed) {
  const fs::path fifo = dir_ / "journal.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    bool pipes;
    std::string reason;  // empty: opened
  } cases[] = {
      {"/dev/zero", true, "a device, not a regular file"},
      {dir_.string(), true, std::strerror(EISDIR)},
      {fifo.string(), false, "a pipe, not a regular file"},
      // No writer: an empty journal, opened at once.
      {fifo.string(), true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    JournalReader reader;
    // A plain blocking open of a FIFO for reading waits for a writer; there is none here, so such
    // an open would hang the last case.
    const platform::FileStatus opened = reader.open(c.path, c.pipes);
    if (c.reason.empty()) {
      EXPECT_FALSE(opened.failed());
    } else {
      // The refusals share one code; the reason is what tells them apart.
      EXPECT_EQ(opened.code, platform::dosError::kAccessDenied);
      EXPECT_EQ(opened.failure.reason, c.reason);
    }
    reader.close();
  }
}
#endif

}  // namespace
}  // namespace postsift
