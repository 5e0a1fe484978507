// --whole-words on the real binary on a terminal: which messages it asks about, and where the
// overprint stands on the screen, against the same board scanned without the option.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/whole_word_cases.h"
#include "terminal/pty_run.h"
#include "terminal/pty_test.h"

namespace postsift::testing {
namespace {

using namespace ansi;

// The message number of the prompt on the screen, if one is shown.
std::optional<int> promptShown(const EmulatedTerminal& t) {
  const std::string prompt = "Delete Message #";
  for (int row = 15; row <= 17; ++row) {
    const std::string text = t.rowText(row);
    if (text.starts_with(prompt) && text.ends_with(" (Y/N) ?"))
      return std::stoi(text.substr(prompt.size()));
  }
  return std::nullopt;
}

class WholeWordsTest : public PtyTest {};

TEST_F(WholeWordsTest, AskedOnlyAboutWholeWordsWithTheOverprintOnTheWholeOne) {
  const std::vector<WholeWordCase>& cases = wholeWordCases();
  for (bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "--whole-words" : "without the option");
    writeGeneralBoard(wholeWordMessages(), {.actionMode = "ASK", .words = {kWholeWord}});
    PtyOptions options;
    if (whole) options.arguments = {"--whole-words"};
    PtyRun run(dir, options);
    int answered = 0;  // the message last answered
    int asked = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const WholeWordCase& c = cases[i];
      const int column = whole ? c.wholeColumn : c.plainColumn;
      if (column == 0) continue;
      const int number = static_cast<int>(i) + 1;
      SCOPED_TRACE("message #" + std::to_string(number) + ": " + c.shown);
      ASSERT_TRUE(run.waitUntil([&] {
        const std::optional<int> shown = promptShown(run.terminal());
        return shown && *shown != answered;
      })) << run.terminal().rowText(9);
      const EmulatedTerminal& t = run.terminal();
      // The first prompt after the last one answered is this message's: none was asked between.
      ASSERT_EQ(promptShown(t), number);
      const int row = c.inSubject ? 12 : 15;
      const int first = (c.inSubject ? 9 : 0) + column;  // the screen column of the overprint
      EXPECT_EQ(t.rowText(row), (c.inSubject ? "Subject: " : "") + overprinted(c, column));
      const int text = c.inSubject ? kYellow : kLightGrey;
      const int hit = c.inSubject ? kWhite : kLightRed;
      for (int x = first - 2; x <= first + 4; ++x) {
        if (x < (c.inSubject ? 10 : 1) || t.cell(x, row).character == U' ') continue;
        EXPECT_EQ(t.cell(x, row).foreground, x >= first && x < first + 3 ? hit : text) << x;
      }
      answered = number;
      ++asked;
      run.send("n");
    }
    EXPECT_EQ(run.finish(), 0);
    // Nothing was asked but those.
    int prompts = 0;
    for (std::size_t at = run.output().find("Delete Message #"); at != std::string::npos;
         at = run.output().find("Delete Message #", at + 1))
      ++prompts;
    EXPECT_EQ(prompts, asked);
    EXPECT_EQ(statuses(), std::vector<int>(cases.size(), 0));
  }
}

}  // namespace
}  // namespace postsift::testing
