// Mirrors the console screen onto a terminal: holds what the terminal shows now and, for a new
// screen, gives the bytes that bring the terminal up to date. Pure: it writes nothing itself.
//
// Only standard ECMA-48 controls are sent. The terminal's own wrapping and scrolling are never
// relied on: no line feed is sent, and after a write into the last column the cursor is placed
// absolutely. Every byte is shown as its code page 437 glyph, so no screen byte can act as a
// control character on the terminal.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/screen.h"

namespace postsift::platform {

// The terminal's size in cells; what lies outside it is not drawn.
struct TerminalSize {
  int columns = kScreenColumns;
  int rows = kScreenRows;
};

class TerminalRenderer {
 public:
  // Without `colour` (NO_COLOR) no colour is sent: the screen's attributes are shown as bold,
  // reverse and blink.
  explicit TerminalRenderer(TerminalSize size = {}, bool colour = true);

  // The bytes that make the terminal show `screen`, cursor included. The first frame clears
  // the terminal; later frames send only what changed.
  std::string render(const Screen& screen);
  // The last frame: as render, then the terminal's attributes are reset and the cursor goes to
  // the start of a fresh line below everything shown, where `lineBelow` (whole lines, each
  // ended by CR LF: the line of totals), when given, is written: whatever follows (the shell's
  // prompt) starts on a line of its own in the terminal's own colours.
  std::string finish(const Screen& screen, std::string_view lineBelow = {});
  // The terminal changed size or lost its contents: the next frame starts afresh.
  void reset(TerminalSize size);

 private:
  struct Position {
    int column;
    int row;
  };

  void clearTerminal(const Screen& screen, std::string& out);
  // Moves the cursor to `target`, where `next` (if any) is written then, the cheapest way.
  void moveTo(Position target, const Screen& screen, const Cell* next, std::string& out);
  void writeCell(Position at, const Cell& cell, std::string& out);
  void selectAttribute(std::optional<std::uint8_t> wanted, std::string& out);
  // The bytes it takes to reach `target` by writing again the cells from the cursor up to it
  // (all shown right already), stopping once `limit` is reached; empty when it cannot be done.
  std::optional<std::size_t> writeThroughCost(Position target, const Screen& screen,
                                              const Cell* next, std::size_t limit) const;
  // The cell as it is shown: with colour, or as bold, reverse and blink.
  Cell cellOf(const Screen& screen, int column, int row) const;
  // Every cell of the screen as cellOf gives it.
  const Frame& frameOf(const Screen& screen);
  const Cell& shown(Position at) const;

  bool colour_;
  int visibleRows_;
  int visibleColumns_;
  bool drawn_ = false;
  // What the terminal shows, as far as a cell's look goes: a blank shows only its background.
  Frame shown_{};
  Frame mapped_{};                         // the frame without colour
  std::optional<Position> cursor_;         // unknown after a write into the last column
  std::optional<std::uint8_t> attribute_;  // the terminal's current rendition
};

}  // namespace postsift::platform
