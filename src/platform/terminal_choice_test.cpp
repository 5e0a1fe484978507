/*
 * Checks two decisions about the host's terminal with tables of cases: whether a run gets the full
 * screen and colour, and how a colour attribute is shown without colour. The screen's 80x25 is the
 * smallest size accepted, so the tables step just below it in either direction.
 */
#include "platform/terminal_choice.h"

#include <gtest/gtest.h>

namespace postsift::platform {
namespace {

// Full screen needs a TERM that is set, not empty and not "dumb", besides the size. Colour is
// decided apart from it: a dumb terminal still reports colour as true.
TEST(ChooseTerminal, TheScreenOnlyWhereItFitsAndColourUnlessNoColorSaysOtherwise) {
  constexpr std::nullopt_t kUnset = std::nullopt;
  struct Case {
    std::optional<std::string> term, noColor;
    TerminalSize size;
    bool fullScreen, colour;
  } cases[] = {
      {"xterm", kUnset, {80, 25}, true, true},  {"xterm-256color", kUnset, {132, 50}, true, true},
      {"xterm", "", {80, 25}, true, true},  // set but empty: colour stays
      {"xterm", "1", {80, 25}, true, false},    {"linux", "no", {80, 25}, true, false},
      {"dumb", kUnset, {80, 25}, false, true},  {kUnset, kUnset, {80, 25}, false, true},
      {"", "1", {80, 25}, false, false},        {"xterm", kUnset, {79, 25}, false, true},
      {"xterm", kUnset, {80, 24}, false, true}, {"xterm", kUnset, {50, 12}, false, true},
  };
  for (const Case& c : cases) {
    const TerminalChoice choice = chooseTerminal({c.term, c.noColor, c.size});
    const std::string what = c.term.value_or("(unset)") + " " + c.noColor.value_or("(unset)") +
                             " " + std::to_string(c.size.columns) + "x" +
                             std::to_string(c.size.rows);
    EXPECT_EQ(choice.fullScreen, c.fullScreen) << what;
    // A reason is given exactly when the full screen is refused.
    EXPECT_EQ(choice.why.empty(), c.fullScreen) << what;
    EXPECT_EQ(choice.colour, c.colour) << what;
  }
}

// Here "dumb" at 120x30 still gets the screen, and "xterm" at 80x24 does not.
TEST(ChooseTerminal, AWindowsConsoleGoesByItsWindowsSizeAloneNeverByTerm) {
  constexpr std::nullopt_t kUnset = std::nullopt;
  struct Case {
    std::optional<std::string> term, noColor;
    TerminalSize size;
    bool fullScreen, colour;
    std::string why;
  } cases[] = {
      {kUnset, kUnset, {80, 25}, true, true, ""},
      {"dumb", "1", {120, 30}, true, false, ""},
      {kUnset,
       kUnset,
       {50, 12},
       false,
       true,
       "postsift: the console window is 50x12, smaller than the screen's 80x25: the run is "
       "written as plain lines."},
      {"xterm",
       kUnset,
       {80, 24},
       false,
       true,
       "postsift: the console window is 80x24, smaller than the screen's 80x25: the run is "
       "written as plain lines."},
  };
  for (const Case& c : cases) {
    // The fourth member, left out in the test above, is what selects the console's rules.
    const TerminalChoice choice = chooseTerminal({c.term, c.noColor, c.size, true});
    const std::string what = c.term.value_or("(unset)") + " " + std::to_string(c.size.columns) +
                             "x" + std::to_string(c.size.rows);
    EXPECT_EQ(choice.fullScreen, c.fullScreen) << what;
    EXPECT_EQ(choice.why, c.why) << what;
    EXPECT_EQ(choice.colour, c.colour) << what;
  }
}

// The blink bit 0x80 passes through: 143 is 0x8F and becomes 0xFF. Plain 7 stays as it is, while
// 0x17 keeps its normal foreground and only turns its background to 7, giving 0x77.
TEST(MonochromeAttribute, HitsInReverseBrightColoursBold) {
  struct Case {
    std::uint8_t attribute, shown;
  } cases[] = {
      {7, 0x07},    {9, 0x0F},    {11, 0x0F},   {14, 0x0F},  // plain, label, number, value
      {15, 0x7F},   {12, 0x7F},   {143, 0xFF},               // the hits: reverse, bold (and blink)
      {0x1E, 0x7F}, {0x17, 0x77}, {0x01, 0x07},              // a background is reverse
  };
  for (const Case& c : cases)
    EXPECT_EQ(monochromeAttribute(c.attribute), c.shown) << int{c.attribute};
}

}  // namespace
}  // namespace postsift::platform
