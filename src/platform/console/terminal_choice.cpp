/*
 * Turns the terminal's facts into a choice of full screen or plain lines, with or without colour,
 * and maps attributes for display without colour. Only hostTerminalFacts reads the environment;
 * chooseTerminal works on the values it is given.
 */
#include "platform/console/terminal_choice.h"

#include <cstdlib>

#include "platform/console/screen.h"

namespace postsift::platform {

namespace {
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}
}  // namespace

bool colourAllowed(const std::optional<std::string>& noColor) {
  return !noColor || noColor->empty();
}

// Not to be applied twice: 9 becomes 0x0F, which a second pass would take for bright white and
// turn into 0x7F.
std::uint8_t monochromeAttribute(std::uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const bool reverse = (attribute & 0x70) != 0 || foreground == 12 || foreground == 15;
  return static_cast<std::uint8_t>((attribute & 0x80) | (reverse ? 0x70 : 0x00) |
                                   (foreground >= 8 ? 0x0F : 0x07));
}

TerminalChoice chooseTerminal(const TerminalFacts& facts) {
  TerminalChoice choice;
  choice.colour = colourAllowed(facts.noColor);
  const std::string plain = ": the run is written as plain lines.";
  const bool small = facts.size.columns < kScreenColumns || facts.size.rows < kScreenRows;
  // TERM says nothing of a console: whatever started us set it or not.
  const bool byTerm = !facts.consoleWindow;
  // The test for an unset TERM comes first because the next branch dereferences it. TERM also goes
  // before size, so a small terminal without TERM is told about TERM.
  if (byTerm && (!facts.term || facts.term->empty())) {
    choice.why = "postsift: TERM is not set, so the terminal's controls are unknown" + plain;
  } else if (byTerm && *facts.term == "dumb") {
    choice.why = "postsift: TERM is dumb, a terminal without cursor controls" + plain;
  } else if (small) {
    choice.why = std::string("postsift: the ") +
                 (facts.consoleWindow ? "console window" : "terminal") + " is " +
                 std::to_string(facts.size.columns) + "x" + std::to_string(facts.size.rows) +
                 ", smaller than the screen's " + std::to_string(kScreenColumns) + "x" +
                 std::to_string(kScreenRows) + plain;
  }
  // The reason alone decides: a new branch that refuses the screen must set `why`, or the full
  // screen is used.
  choice.fullScreen = choice.why.empty();
  return choice;
}

TerminalFacts hostTerminalFacts(TerminalSize size, bool consoleWindow) {
  return {variable("TERM"), variable("NO_COLOR"), size, consoleWindow};
}

}  // namespace postsift::platform
