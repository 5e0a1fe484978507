// What a batch run keeps when its output is no terminal: each line as it was shown, in order.
#include "platform/transcript.h"

#include <gtest/gtest.h>

#include "support/board_builder.h"
#include "support/scenario.h"
#include "text/normalize.h"

namespace postsift::testing {
namespace {

class CapturingSink : public platform::ConsoleSink {
 public:
  std::string text;
  void present(const platform::Screen&) override {}
  void noteShown(const platform::Screen& screen, int first, int last) override {
    text += platform::transcriptLines(screen, first, last);
  }
  void finish(const platform::Screen&) override {}
};

class TranscriptTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    sink = &transcript;
  }
  CapturingSink transcript;
};

TEST_F(TranscriptTest, KeepsStatusLinesReportsAndTheEndButNoProgressLines) {
  BoardSpec board;
  board.bases = {
      BaseSpec{.name = "Chat",
               .fileName = "CHAT",
               .messages = {message("J\x94rg", "All", "Hi"), message("Spam", "All", "x")}},
      BaseSpec{.name = "Sysop", .fileName = "SYSOP", .messages = {}}};
  writeBoard(dir / "b", board);
  const std::string root = (dir / "b").string() + "/";
  writeFile("postsift.cfg", configText({root, "both", "auto", "1", "spam", "0", "1", "sysop"}));
  EXPECT_EQ(run().exitCode, 0);
  EXPECT_EQ(transcript.text,
            "POSTSIFT, v2.60 (04-06-96)\n"
            "Reading POSTSIFT.CFG...\n"
            "Reading " +
                upcaseText(root).str() +
                "RENEGADE.DAT...\n"
                "Searching #1 Chat for UNWANTED Messages...\n"
                "Deleting Message #2\n"
                "To     : ALL\n"
                "From   : SPAM\n"
                "Subject: x\n"
                "Matched: \"SPAM\" in From Field\n"
                "Skipping #2 Sysop\n"
                "Search for UNWANTED Messages is Complete...\n");
}

TEST_F(TranscriptTest, ShowsTheExitLinesAndTheGlyphsOfTheCodePage) {
  writeFile("postsift.cfg", configText({"nowhere\\", "both", "auto", "0", "0", "0"}));
  EXPECT_EQ(run().exitCode, 3);
  EXPECT_NE(transcript.text.find("Reading NOWHERE\\RENEGADE.DAT...Date : 3/7/1999\n"
                                 "Run-Time ERROR 3 Has Occurred\n"
                                 "DOS ERROR :Path Not Found\n"
                                 "Address of error:\n"),
            std::string::npos)
      << transcript.text;

  platform::Screen screen;
  screen.write("\x01\x1b\x94\xff");
  EXPECT_EQ(platform::transcriptLines(screen, 1, 1), "\u263A\u2190\u00F6\u00A0\n");
}

}  // namespace
}  // namespace postsift::testing
