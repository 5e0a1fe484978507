#include "platform/console/terminal_renderer.h"

#include <algorithm>

#include "platform/console/screen_diff.h"
#include "platform/console/terminal_choice.h"
#include "text/cp437.h"

namespace postsift::platform {

namespace {

constexpr std::string_view kCsi = "\x1b[";

// PC colour numbers in the order of the ANSI ones: PC 1 is blue, ANSI 1 is red.
constexpr int kAnsiColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int foregroundOf(std::uint8_t attribute) {
  return attribute & 0x0F;
}
int backgroundOf(std::uint8_t attribute) {
  return (attribute >> 4) & 0x07;
}
bool blinks(std::uint8_t attribute) {
  return (attribute & 0x80) != 0;
}

int foregroundCode(std::uint8_t attribute) {
  int colour = foregroundOf(attribute);
  return (colour < 8 ? 30 : 90) + kAnsiColor[colour & 7];
}
int backgroundCode(std::uint8_t attribute) {
  return 40 + kAnsiColor[backgroundOf(attribute)];
}

bool isBlank(std::uint8_t character) {
  return cp437CodePoint(character) == U' ';
}

// A blank shows only its background; any other glyph shows the whole attribute.
bool looksAlike(const Cell& a, const Cell& b) {
  if (a == b) return true;
  if (cp437CodePoint(a.character) != cp437CodePoint(b.character)) return false;
  if (isBlank(a.character)) return backgroundOf(a.attribute) == backgroundOf(b.attribute);
  return a.attribute == b.attribute;
}

// The rendition to select before writing `cell` when the terminal has `current`; none when
// `current` already shows it right. A blank keeps the current foreground and blink.
std::optional<std::uint8_t> renditionFor(std::optional<std::uint8_t> current, const Cell& cell) {
  if (!current) return cell.attribute;
  if (isBlank(cell.character)) {
    if (backgroundOf(*current) == backgroundOf(cell.attribute)) return std::nullopt;
    return static_cast<std::uint8_t>((*current & 0x8F) | (cell.attribute & 0x70));
  }
  if (*current == cell.attribute) return std::nullopt;
  return cell.attribute;
}

void appendNumber(std::string& out, int value) {
  out += std::to_string(value);
}

// SGR from `current` (unknown: anything may be set, so reset first) to `wanted`.
std::string sgrSequence(std::optional<std::uint8_t> current, std::uint8_t wanted, bool colour) {
  std::string parameters;
  auto add = [&parameters](int code) {
    if (!parameters.empty()) parameters += ';';
    appendNumber(parameters, code);
  };
  if (!current) add(0);
  if (!colour) {
    // Attributes made by monochromeAttribute(): bright white is bold, a background reverse.
    const bool bold = (wanted & 0x08) != 0, reverse = backgroundOf(wanted) != 0;
    if (current ? ((*current & 0x08) != 0) != bold : bold) add(bold ? 1 : 22);
    if (current ? (backgroundOf(*current) != 0) != reverse : reverse) add(reverse ? 7 : 27);
    if (current ? blinks(*current) != blinks(wanted) : blinks(wanted)) add(blinks(wanted) ? 5 : 25);
    return std::string(kCsi) + parameters + "m";
  }
  if (!current || foregroundOf(*current) != foregroundOf(wanted)) add(foregroundCode(wanted));
  if (!current || backgroundOf(*current) != backgroundOf(wanted)) add(backgroundCode(wanted));
  if (current ? blinks(*current) != blinks(wanted) : blinks(wanted)) add(blinks(wanted) ? 5 : 25);
  return std::string(kCsi) + parameters + "m";
}

std::string absoluteMove(int column, int row) {
  std::string out(kCsi);
  if (row != 1 || column != 1) appendNumber(out, row);
  if (column != 1) {
    out += ';';
    appendNumber(out, column);
  }
  out += 'H';
  return out;
}

// Cursor movement by `count` cells with CUU/CUD/CUF/CUB (`final` names which).
std::string relativeMove(int count, char final) {
  std::string out(kCsi);
  if (count != 1) appendNumber(out, count);
  out += final;
  return out;
}

// The shortest way along a row from column `from` to column `to`.
std::string horizontalMove(int from, int to) {
  if (from == to) return {};
  std::string best;
  if (to > from) {
    best = relativeMove(to - from, 'C');
  } else if (from - to <= 3) {
    best = std::string(static_cast<std::size_t>(from - to), '\b');
  } else {
    best = relativeMove(from - to, 'D');
  }
  std::string viaReturn(1, '\r');
  if (to > 1) viaReturn += relativeMove(to - 1, 'C');
  return viaReturn.size() < best.size() ? viaReturn : best;
}

}  // namespace

TerminalRenderer::TerminalRenderer(TerminalSize size, bool colour) : colour_(colour) {
  reset(size);
}

Cell TerminalRenderer::cellOf(const Screen& screen, int column, int row) const {
  Cell cell = screen.cell(column, row);
  if (!colour_) cell.attribute = monochromeAttribute(cell.attribute);
  return cell;
}

void TerminalRenderer::reset(TerminalSize size) {
  visibleRows_ = std::clamp(size.rows, 1, kScreenRows);
  visibleColumns_ = std::clamp(size.columns, 1, kScreenColumns);
  drawn_ = false;
  cursor_.reset();
  attribute_.reset();
}

const Cell& TerminalRenderer::shown(Position at) const {
  return shown_[static_cast<std::size_t>((at.row - 1) * kScreenColumns + (at.column - 1))];
}

void TerminalRenderer::selectAttribute(std::optional<std::uint8_t> wanted, std::string& out) {
  if (!wanted) return;
  out += sgrSequence(attribute_, *wanted, colour_);
  attribute_ = *wanted;
}

void TerminalRenderer::clearTerminal(const Screen& screen, std::string& out) {
  // Clear in the attribute most cells have, so that few of them need drawing afterwards.
  std::array<int, 256> uses{};
  for (int row = 1; row <= visibleRows_; ++row) {
    for (int column = 1; column <= visibleColumns_; ++column) {
      ++uses[cellOf(screen, column, row).attribute];
    }
  }
  const auto attribute =
      static_cast<std::uint8_t>(std::max_element(uses.begin(), uses.end()) - uses.begin());
  attribute_.reset();
  selectAttribute(attribute, out);
  out += absoluteMove(1, 1);
  out += kCsi;
  out += "2J";
  shown_.fill(Cell{' ', attribute});
  cursor_ = Position{1, 1};
  drawn_ = true;
}

void TerminalRenderer::writeCell(Position at, const Cell& cell, std::string& out) {
  selectAttribute(renditionFor(attribute_, cell), out);
  out += cp437Glyph(cell.character);
  // At the last column terminals differ (wrap at once, or on the next character): the next
  // move is absolute.
  if (at.column == visibleColumns_) {
    cursor_.reset();
  } else {
    cursor_ = Position{at.column + 1, at.row};
  }
}

std::optional<std::size_t> TerminalRenderer::writeThroughCost(Position target, const Screen& screen,
                                                              const Cell* next,
                                                              std::size_t limit) const {
  if (!cursor_ || cursor_->row != target.row || cursor_->column >= target.column) {
    return std::nullopt;
  }
  std::optional<std::uint8_t> attribute = attribute_;
  std::size_t cost = 0;
  for (int column = cursor_->column; column < target.column && cost < limit; ++column) {
    const Cell cell = cellOf(screen, column, target.row);
    if (auto wanted = renditionFor(attribute, cell)) {
      cost += sgrSequence(attribute, *wanted, colour_).size();
      attribute = wanted;
    }
    cost += cp437Glyph(cell.character).size();
  }
  if (next != nullptr) {
    if (auto wanted = renditionFor(attribute, *next))
      cost += sgrSequence(attribute, *wanted, colour_).size();
  }
  return cost;
}

void TerminalRenderer::moveTo(Position target, const Screen& screen, const Cell* next,
                              std::string& out) {
  if (cursor_ && cursor_->column == target.column && cursor_->row == target.row) return;

  std::string move = absoluteMove(target.column, target.row);
  if (cursor_) {
    std::string relative;
    if (target.row != cursor_->row) {
      relative = target.row > cursor_->row ? relativeMove(target.row - cursor_->row, 'B')
                                           : relativeMove(cursor_->row - target.row, 'A');
    }
    relative += horizontalMove(cursor_->column, target.column);
    if (relative.size() < move.size()) move = relative;
  }
  // Writing the cells in between again is a move too, and may be the shortest.
  std::size_t moveCost = move.size();
  if (next != nullptr) {
    if (auto wanted = renditionFor(attribute_, *next)) {
      moveCost += sgrSequence(attribute_, *wanted, colour_).size();
    }
  }
  auto throughCost = writeThroughCost(target, screen, next, moveCost);
  if (throughCost && *throughCost < moveCost) {
    for (int column = cursor_->column; column < target.column; ++column) {
      writeCell(Position{column, target.row}, cellOf(screen, column, target.row), out);
    }
    return;
  }
  out += move;
  cursor_ = target;
}

const Frame& TerminalRenderer::frameOf(const Screen& screen) {
  if (colour_) return screen.cells();
  for (std::size_t i = 0; i < mapped_.size(); ++i) {
    mapped_[i] =
        Cell{screen.cells()[i].character, monochromeAttribute(screen.cells()[i].attribute)};
  }
  return mapped_;
}

std::string TerminalRenderer::render(const Screen& screen) {
  std::string out;
  if (!drawn_) clearTerminal(screen, out);
  const Frame& next = frameOf(screen);
  for (const CellRun& run : changedRuns(shown_, next, visibleColumns_, visibleRows_, looksAlike)) {
    for (int column = run.first; column <= run.last; ++column) {
      const Position at{column, run.row};
      const Cell& cell =
          next[static_cast<std::size_t>((run.row - 1) * kScreenColumns + column - 1)];
      moveTo(at, screen, &cell, out);
      writeCell(at, cell, out);
    }
  }
  // Every cell now looks as in `next`; only what a cell looks like is compared.
  shown_ = next;
  const Position cursor{std::min(screen.column(), visibleColumns_),
                        std::min(screen.row(), visibleRows_)};
  moveTo(cursor, screen, nullptr, out);
  return out;
}

std::string TerminalRenderer::finish(const Screen& screen, std::string_view lineBelow) {
  std::string out = render(screen);
  out += kCsi;
  out += "0m";
  attribute_.reset();
  // What follows (the shell's prompt) starts a line of its own below everything shown: below
  // the cursor's line unless the cursor stands at its start, and below the last row written.
  const int fresh = freshLineRow(
      [this](int column, int row) {
        return shown(Position{column, row});
      },
      visibleColumns_, visibleRows_, screen.column(), screen.row());
  if (fresh <= visibleRows_) {
    moveTo(Position{1, fresh}, screen, nullptr, out);
  } else {
    moveTo(Position{1, visibleRows_}, screen, nullptr, out);
    out += "\r\n";  // the terminal scrolls up one line
    cursor_.reset();
  }
  if (!lineBelow.empty()) {
    out += lineBelow;
    cursor_.reset();
  }
  return out;
}

}  // namespace postsift::platform
