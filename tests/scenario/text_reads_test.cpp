// A message's text is read ahead in one read, and yet a text that ends early fails only at the
// line that needs the missing bytes: the lines before it are tested, a match among them ends
// the text in peace, and bytes past the counted lines never change an outcome.
#include <gtest/gtest.h>

#include "bbs/layout.h"
#include "board_plan/board_plan.h"
#include "journal/deletion_log.h"
#include "platform/files/files.h"
#include "support/scenario.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;

class TextReadTest : public ScenarioTest {
 protected:
  fs::path msgs() { return dir / "board" / "msgs"; }
  void writeMessage(const MessagePlan& m) {
    writeBoard(dir / "board",
               BoardPlan{.bases = {BasePlan{.name = "G", .fileName = "G", .messages = {m}}}});
  }
  void configure(const std::string& word) {
    writeConfiguration(
        "postsift.cfg",
        {.boardDirectory = directoryOf(dir / "board"), .actionMode = "auto", .words = {word}});
  }
  int status() { return readFile(msgs() / "G.hdr")[layout::header::kStatusOffset]; }
};

TEST_F(TextReadTest, ATextTakesOneReadHoweverManyLinesItHas) {
  // The same run but for the deleted bit: the difference is what reading the text costs.
  std::vector<std::string> many(250, std::string(255, 'x'));
  many.back().replace(10, 3, "ZQX");  // within the 80 characters compared
  for (const auto& lines : {std::vector<std::string>{"ZQX"}, many}) {
    SCOPED_TRACE(std::to_string(lines.size()) + " lines");
    MessagePlan m = message("a", "b", "c", lines);
    configure("ZQX");
    m.status = 1;
    writeMessage(m);
    ASSERT_EQ(run().exitCode, 0);
    const long withoutText = fileOperationCount();
    const bool journalHoldsALine = fs::exists(kDeletionLogName) && fs::file_size(kDeletionLogName);
    m.status = 0;
    writeMessage(m);
    RunResult r = run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(status(), 1) << "the word on the last line is found";
    // Open, one read, close (and the deletion's own: the identities of the header file and of
    // what its path names now, its size and the record read again; the line in DELETED.LOG
    // locked, its size and last byte taken, written, unlocked and forced to disk; the same four
    // looks again, the write of the status byte, the record read back and the two identities
    // once more).
    EXPECT_EQ(fileOperationCount() - withoutText, 3 + 4 + 5 + (journalHoldsALine ? 1 : 0) + 8);
  }
}

TEST_F(TextReadTest, AShortTextFailsOnlyAtTheLineThatNeedsTheMissingBytes) {
  // Three lines of 10 and a text size of 30: three lines are read at any count of one or two
  // over each line's length. The text takes 33 bytes of the file.
  const std::vector<std::string> lines = {std::string(10, 'a'), std::string(10, 'b'),
                                          std::string(10, 'c')};
  struct Case {
    std::size_t kept;                // bytes of the .dat that stay
    std::vector<std::uint8_t> more;  // bytes after them
    std::string word;
    int exitCode;
    int deleted;
  } cases[] = {
      {33, {}, "CCC", 0, 1},        // the file ends where the text does
      {33, {}, "ZZZ", 0, 0},        //
      {33, {255}, "ZZZ", 0, 0},     // a length byte past the text claims what is not there
      {33, {200, 'z'}, "Z", 0, 0},  // ...and is never read
      {32, {}, "BBB", 0, 1},        // the cut third line is never needed
      {32, {}, "ZZZ", 100, 0},      // ...until it is
      {32, {}, "CCC", 100, 0},      // and it is not tested in part
      {23, {}, "ZZZ", 100, 0},      // its length byte and nothing after it
      {22, {}, "BBB", 0, 1},        // the second line ends where the file does
      {22, {}, "ZZZ", 100, 0},      // no length byte for the third
      {11, {}, "AAA", 0, 1},        //
      {1, {}, "AAA", 100, 0},       // a first line without its characters
      {0, {}, "AAA", 100, 0},       // an empty file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kept) + " bytes and " + std::to_string(c.more.size()) +
                 " more, " + c.word);
    MessagePlan m = message("a", "b", "subject", lines);
    m.textSize = 30;
    writeMessage(m);
    auto text = readFile(msgs() / "G.dat");
    ASSERT_EQ(text.size(), 33u);
    text.resize(c.kept);
    text.insert(text.end(), c.more.begin(), c.more.end());
    writeFile(msgs() / "G.dat", text);
    configure(c.word);
    fs::remove("ERRORS.LOG");
    RunResult r = run();
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(status(), c.deleted);
    EXPECT_EQ(fs::exists("ERRORS.LOG"), c.exitCode != 0);
  }
}

}  // namespace
}  // namespace postsift::testing
