// What the terminal says of itself, decided once at the start: whether it can show the 80x25
// screen, and whether it may be sent colour. The facts come in as values (the host reads
// them from its environment), so that every branch is decided the same way in a test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/console/terminal_renderer.h"

namespace postsift::platform {

struct TerminalFacts {
  std::optional<std::string> term;     // TERM; nothing when it is not set
  std::optional<std::string> noColor;  // NO_COLOR; nothing when it is not set
  TerminalSize size;                   // for a Windows console, its window's
  // A Windows console: TERM is no convention there, so only the window's size and NO_COLOR
  // count.
  bool consoleWindow = false;
};

struct TerminalChoice {
  // False: the run is written as the plain transcript, one line per status line and report,
  // with `why` as the line before the banner.
  bool fullScreen = true;
  std::string why;
  // False when NO_COLOR is set and not empty: no colour is sent, hits are shown by bold or
  // reverse.
  bool colour = true;
};

// For output that is a terminal or a console.
TerminalChoice chooseTerminal(const TerminalFacts& facts);

// The facts as the process's environment has them (TERM, NO_COLOR), with the `size` the host
// measured of its terminal, or of its console window when `consoleWindow`.
TerminalFacts hostTerminalFacts(TerminalSize size, bool consoleWindow);

// Whether colour may be sent: not when NO_COLOR is set and not empty (no-color.org).
bool colourAllowed(const std::optional<std::string>& noColor);

// An attribute as it is shown without colour: bright foregrounds as bright white (bold), and
// in reverse (light grey background) a background colour and the colours of hits, bright white
// and light red, so that a matched word still stands out among the values around it; blink
// kept.
std::uint8_t monochromeAttribute(std::uint8_t attribute);

}  // namespace postsift::platform
