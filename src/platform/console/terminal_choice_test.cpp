/*
 * Runs chooseTerminal and monochromeAttribute over tables of inputs and expected results. The
 * facts are built here as values, so the environment the tests run in has no influence on them.
 */
#include "platform/console/terminal_choice.h"

#include <gtest/gtest.h>

namespace postsift::platform {
namespace {

// A terminal goes by TERM and its size; a Windows console by its window's size alone.
TEST(ChooseTerminal, TheScreenOnlyWhereItFitsAndColourUnlessNoColorSaysOtherwise) {
  constexpr std::nullopt_t kUnset = std::nullopt;
  constexpr bool kConsole = true;
  struct Case {
    // The rows below are filled in by position, so the order of these fields is the order of the
    // table's columns.
    std::optional<std::string> term, noColor;
    TerminalSize size;
    bool console, fullScreen, colour;
  } cases[] = {
      {"xterm", kUnset, {80, 25}, false, true, true},
      {"xterm-256color", kUnset, {132, 50}, false, true, true},
      {"xterm", "", {80, 25}, false, true, true},  // set but empty: colour stays
      {"xterm", "1", {80, 25}, false, true, false},
      {"linux", "no", {80, 25}, false, true, false},
      {"dumb", kUnset, {80, 25}, false, false, true},
      {kUnset, kUnset, {80, 25}, false, false, true},
      {"", "1", {80, 25}, false, false, false},
      {"xterm", kUnset, {79, 25}, false, false, true},
      {"xterm", kUnset, {80, 24}, false, false, true},
      {"xterm", kUnset, {50, 12}, false, false, true},
      {kUnset, kUnset, {80, 25}, kConsole, true, true},
      {"dumb", "1", {120, 30}, kConsole, true, false},
      {kUnset, kUnset, {50, 12}, kConsole, false, true},
      {"xterm", kUnset, {80, 24}, kConsole, false, true},
  };
  for (const Case& c : cases) {
    // Also by position: `term` and `noColor` have the same type, so swapping them in TerminalFacts
    // would still compile and mix up the two.
    const TerminalChoice choice = chooseTerminal({c.term, c.noColor, c.size, c.console});
    const std::string what = c.term.value_or("(unset)") + " " + c.noColor.value_or("(unset)") +
                             " " + std::to_string(c.size.columns) + "x" +
                             std::to_string(c.size.rows) + (c.console ? " console" : "");
    EXPECT_EQ(choice.fullScreen, c.fullScreen) << what;
    // A reason has to be given exactly when the screen is refused; it is what the user reads
    // before the plain lines.
    EXPECT_EQ(choice.why.empty(), c.fullScreen) << what;
    EXPECT_EQ(choice.colour, c.colour) << what;
  }
  // TERM is unset here as well, yet the message speaks of the size, because a console skips both
  // TERM branches.
  EXPECT_EQ(chooseTerminal({kUnset, kUnset, {50, 12}, kConsole}).why,
            "postsift: the console window is 50x12, smaller than the screen's 80x25: the run is "
            "written as plain lines.");
}

TEST(MonochromeAttribute, HitsInReverseBrightColoursBold) {
  struct Case {
    // For example 143 is 0x8F: blink 0x80 is kept, foreground 15 gives reverse 0x70 and bold 0x0F,
    // together 0xFF. 0x17 is reverse for its background, but foreground 7 is not bright, so 0x77.
    std::uint8_t attribute, shown;
  } cases[] = {
      {7, 0x07},    {9, 0x0F},    {11, 0x0F},   {14, 0x0F},  // plain, label, number, value
      {15, 0x7F},   {12, 0x7F},   {143, 0xFF},               // the hits: reverse, bold (and blink)
      {0x1E, 0x7F}, {0x17, 0x77}, {0x01, 0x07},              // a background is reverse
  };
  // The attribute is widened to int for the failure message, since a stream would print a
  // std::uint8_t as a character.
  for (const Case& c : cases)
    EXPECT_EQ(monochromeAttribute(c.attribute), c.shown) << int{c.attribute};
}

}  // namespace
}  // namespace postsift::platform
