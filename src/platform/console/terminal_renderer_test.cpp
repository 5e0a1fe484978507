// The renderer's bytes fed through a real terminal emulator must leave exactly the console
// screen on it, frame after frame, without the terminal ever scrolling.
#include "platform/console/terminal_renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "terminal/vterm_screen.h"
#include "text/cp437.h"

namespace postsift::platform {
namespace {

using testing::EmulatedTerminal;

// PC colour number → ANSI palette index, as a terminal should show it.
constexpr int kAnsiIndex[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// Differences between what the terminal shows and the screen, within the terminal's size.
std::string differences(const EmulatedTerminal& terminal, const Screen& screen) {
  std::string found;
  const int rows = std::min(terminal.rows(), kScreenRows);
  const int columns = std::min(terminal.columns(), kScreenColumns);
  for (int row = 1; row <= terminal.rows(); ++row) {
    for (int column = 1; column <= terminal.columns(); ++column) {
      const testing::TerminalCell shown = terminal.cell(column, row);
      auto report = [&](const std::string& what) {
        if (found.size() < 600) {
          found += "(" + std::to_string(column) + "," + std::to_string(row) + ") " + what + "\n";
        }
      };
      if (row > rows || column > columns) {
        if (shown.character != U' ') report("written outside the screen");
        continue;
      }
      const Cell& cell = screen.cell(column, row);
      if (shown.character != cp437CodePoint(cell.character)) {
        report("glyph U+" + std::to_string(shown.character) + " for byte " +
               std::to_string(cell.character));
      }
      if (shown.background != kAnsiIndex[(cell.attribute >> 4) & 7]) {
        report("background " + std::to_string(shown.background) + " for attribute " +
               std::to_string(cell.attribute));
      }
      if (cell.character == ' ' || cell.character == 0) continue;  // blanks show no foreground
      if (shown.foreground != kAnsiIndex[cell.attribute & 15] ||
          shown.blink != ((cell.attribute & 0x80) != 0) || shown.bold) {
        report("foreground " + std::to_string(shown.foreground) + " blink " +
               std::to_string(shown.blink) + " for attribute " + std::to_string(cell.attribute));
      }
    }
  }
  const int column = std::min(screen.column(), columns);
  const int row = std::min(screen.row(), rows);
  if (terminal.cursorColumn() != column || terminal.cursorRow() != row) {
    found += "cursor at (" + std::to_string(terminal.cursorColumn()) + "," +
             std::to_string(terminal.cursorRow()) + "), screen's at (" + std::to_string(column) +
             "," + std::to_string(row) + ")\n";
  }
  if (terminal.scrolledLines() != 0) found += "the terminal scrolled\n";
  return found;
}

// The only control bytes a frame may hold: ESC starting a sequence, CR and BS moving the cursor.
std::string strayControls(const std::string& bytes) {
  std::string found;
  for (unsigned char c : bytes) {
    if ((c < 0x20 && c != 0x1B && c != '\r' && c != '\b') || c == 0x7F) {
      found += std::to_string(c) + " ";
    }
  }
  return found;
}

struct Frame {
  const char* name;
  std::function<void(Screen&)> change;
};

void writeAt(Screen& s, int column, int row, std::uint8_t attribute, std::string_view text) {
  s.moveCursor(column, row);
  s.setAttribute(attribute);
  s.write(text);
}

void clearWorkArea(Screen& s) {
  for (int row = 9; row <= 24; ++row) {
    s.moveCursor(1, row);
    s.write(std::string(84, ' '));
  }
}

// A run's screens in order, each drawn over the one before.
const std::vector<Frame>& frames() {
  static const std::vector<Frame> list = {
      {"banner and reading line",
       [](Screen& s) {
         s.clear();
         writeAt(s, 1, 1, 9, "POSTSIFT, v2.60 ");
         writeAt(s, 17, 1, 11, "(04-06-96)");
         writeAt(s, 1, 7, 14, "Reading POSTSIFT.CFG...");
       }},
      {"status line overwritten by a shorter one",
       [](Screen& s) { writeAt(s, 1, 7, 14, "Reading C:\\BBS\\"); }},
      {"row 7 line running on into row 8",
       [](Screen& s) {
         writeAt(s, 1, 7, 9, "Searching ");
         s.setAttribute(11);
         s.write("#1 " + std::string(90, 'G'));
       }},
      {"progress line", [](Screen& s) { writeAt(s, 1, 9, 9, "Searching Message #1"); }},
      {"work area filled down to row 25",
       [](Screen& s) {
         for (int row = 10; row <= 24; ++row) writeAt(s, 1, row, 7, std::string(80, 'a' + row));
         writeAt(s, 1, 25, 12, std::string(79, 'Z'));
       }},
      {"work area cleared with runs of 84 blanks",
       [](Screen& s) {
         s.setAttribute(7);
         clearWorkArea(s);
       }},
      {"all 256 byte values",
       [](Screen& s) {
         s.moveCursor(1, 10);
         s.setAttribute(7);
         for (int byte = 0; byte < 256; ++byte) s.writeChar(static_cast<std::uint8_t>(byte));
       }},
      {"all 256 attributes",
       [](Screen& s) {
         s.moveCursor(1, 14);
         for (int attribute = 0; attribute < 256; ++attribute) {
           s.setAttribute(static_cast<std::uint8_t>(attribute));
           s.writeChar(attribute % 2 == 0 ? 'X' : '#');
         }
       }},
      {"blanks recoloured",
       [](Screen& s) {
         s.setAttribute(0x47);
         clearWorkArea(s);
       }},
      {"every cell drawn anew, the last of row 25 included",
       [](Screen& s) {
         s.setAttribute(0x1E);
         s.clear();
       }},
      {"text in the last column of every row",
       [](Screen& s) {
         for (int row = 1; row <= 24; ++row) writeAt(s, 80, row, 15, "|");
         writeAt(s, 1, 25, 14, std::string(79, '='));
         s.moveCursor(80, 25);
       }},
      {"exit handler lines scrolling the screen",
       [](Screen& s) {
         s.setAttribute(7);
         s.moveCursor(1, 23);
         for (const char* line : {"Date : 3/7/1999", "Program Termination", "255"}) {
           s.write(line);
           s.newLine();
         }
       }},
      {"completion message and the cursor on row 14",
       [](Screen& s) {
         s.setAttribute(0x07);
         s.clear();
         writeAt(s, 1, 12, 7, "Search for UNWANTED Messages is Complete...");
         s.newLine();
         s.newLine();
       }},
  };
  return list;
}

void drawAllFrames(TerminalSize size) {
  TerminalRenderer renderer(size);
  EmulatedTerminal terminal(size.columns, size.rows);
  Screen screen;
  for (const Frame& frame : frames()) {
    frame.change(screen);
    const std::string bytes = renderer.render(screen);
    EXPECT_EQ(strayControls(bytes), "") << frame.name;
    terminal.feed(bytes);
    EXPECT_EQ(differences(terminal, screen), "") << frame.name;
  }
  terminal.feed(renderer.finish(screen));
  EXPECT_EQ(differences(terminal, screen), "") << "finish";
}

TEST(TerminalRendererTest, EveryFrameLeavesTheScreenOnAnEightyByTwentyFiveTerminal) {
  drawAllFrames({80, 25});
}

TEST(TerminalRendererTest, ClipsToASmallerTerminalAndLeavesTheRestOfALargerOneAlone) {
  for (TerminalSize size : {TerminalSize{80, 24}, TerminalSize{60, 20}, TerminalSize{132, 40}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    drawAllFrames(size);
  }
}

TEST(TerminalRendererTest, FirstFrameClearsTheMainScreenInTheScreensAttribute) {
  Screen screen(0x17);
  TerminalRenderer renderer;
  const std::string bytes = renderer.render(screen);
  EXPECT_EQ(bytes, "\x1b[0;37;44m\x1b[H\x1b[2J");
  EXPECT_EQ(bytes.find("\x1b[?"), std::string::npos);  // no private modes: no alternate screen
}

// What follows the last frame (the shell's prompt) starts a fresh line of its own, below the
// cursor's line and below every row written, in the terminal's own colours.
TEST(TerminalRendererTest, FinishLeavesTheCursorAtAFreshLineAndTheRenditionReset) {
  struct Case {
    int textRow, cursorColumn, cursorRow;
    int freshRow;  // 26: the terminal scrolled one line up, the cursor on row 25
  } cases[] = {
      {12, 3, 14, 15},  // the cursor within a line: the next one
      {12, 1, 14, 14},  // at the start of an empty line: there
      {16, 1, 14, 17},  // text below the cursor is not written over
      {25, 5, 25, 26},  // the last row written: the terminal scrolls
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freshRow);
    Screen screen;
    writeAt(screen, 1, c.textRow, 14, "done");
    screen.moveCursor(c.cursorColumn, c.cursorRow);
    TerminalRenderer renderer;
    EmulatedTerminal terminal;
    terminal.feed(renderer.render(screen));
    const std::string last = renderer.finish(screen);
    EXPECT_NE(last.find("\x1b[0m"), std::string::npos) << ::testing::PrintToString(last);
    terminal.feed(last);
    const int row = std::min(c.freshRow, 25);
    EXPECT_EQ(terminal.cursorColumn(), 1);
    EXPECT_EQ(terminal.cursorRow(), row);
    EXPECT_EQ(terminal.rowText(c.freshRow == 26 ? 24 : c.textRow), "done");
    terminal.feed("$");
    EXPECT_EQ(terminal.cell(1, row).character, U'$');
    EXPECT_EQ(terminal.cell(1, row).foreground, -1);
    EXPECT_EQ(terminal.cell(1, row).background, -1);
  }
}

// The line of totals stands on that fresh line, right below the last prompt when the run
// ended there, and the shell's prompt comes on the line after it.
TEST(TerminalRendererTest, FinishWritesTheLineBelowOnTheFreshLine) {
  const std::string totals = "Totals: 3 messages searched in 1 base";
  struct Case {
    int textRow, cursorColumn, cursorRow;
    int lineRow;  // where the totals end up, the text on the row above
  } cases[] = {
      {14, 5, 14, 15},  // after a prompt: the next line
      {12, 1, 13, 13},  // at the start of a line: there
      {25, 5, 25, 24},  // the last row: the terminal scrolls up for the totals and after them
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.textRow);
    Screen screen;
    writeAt(screen, 1, c.textRow, 14, "done");
    screen.moveCursor(c.cursorColumn, c.cursorRow);
    TerminalRenderer renderer;
    EmulatedTerminal terminal;
    terminal.feed(renderer.render(screen));
    terminal.feed(renderer.finish(screen, totals + "\r\n"));
    EXPECT_EQ(terminal.rowText(c.lineRow - 1), "done");
    EXPECT_EQ(terminal.rowText(c.lineRow), totals);
    EXPECT_EQ(terminal.cursorColumn(), 1);
    EXPECT_EQ(terminal.cursorRow(), std::min(c.lineRow + 1, 25));
    EXPECT_EQ(terminal.rowText(std::min(c.lineRow + 1, 25)), "");
  }
}

// Only what changed is sent, with the cheapest move to it.
TEST(TerminalRendererTest, SmallChangesCostAHandfulOfBytes) {
  Screen screen;
  screen.clear();
  writeAt(screen, 1, 1, 9, "POSTSIFT, v2.60 ");
  writeAt(screen, 1, 7, 9, "Searching ");
  screen.setAttribute(11);
  screen.write("#1 GENERAL");
  writeAt(screen, 1, 9, 9, "Searching ");
  screen.write("Message #");
  screen.setAttribute(11);
  screen.write("41");
  TerminalRenderer renderer;
  EmulatedTerminal terminal;
  terminal.feed(renderer.render(screen));

  // Each change leaves the cursor where the progress line left it, unless it moves it itself.
  struct Step {
    const char* name;
    std::function<void(Screen&)> change;
    std::size_t maxBytes;
  };
  const Step steps[] = {
      {"nothing changed", [](Screen&) {}, 0},
      {"one digit of the progress line", [](Screen& s) { writeAt(s, 20, 9, 11, "42"); }, 4},
      {"the number grows a digit", [](Screen& s) { writeAt(s, 20, 9, 11, "100"); }, 6},
      {"the same text written again", [](Screen& s) { writeAt(s, 1, 7, 9, "Searching "); }, 0},
      {"the same blanks in another colour", [](Screen& s) { writeAt(s, 40, 9, 12, "   "); }, 0},
      {"a letter on another row", [](Screen& s) { writeAt(s, 14, 7, 11, "X"); }, 16},
  };
  for (const Step& step : steps) {
    const int column = screen.column();
    const int row = screen.row();
    step.change(screen);
    screen.moveCursor(column, row);
    const std::string bytes = renderer.render(screen);
    terminal.feed(bytes);
    EXPECT_EQ(differences(terminal, screen), "") << step.name;
    EXPECT_LE(bytes.size(), step.maxBytes) << step.name << ": " << ::testing::PrintToString(bytes);
  }
}

TEST(TerminalRendererTest, SelectsAColourOnlyWhereItChanges) {
  Screen screen;
  screen.clear();
  writeAt(screen, 1, 1, 9, "POSTSIFT, v2.60 ");
  screen.setAttribute(11);
  screen.write("(04-06-96)");
  writeAt(screen, 1, 3, 9, "label");
  TerminalRenderer renderer;
  const std::string bytes = renderer.render(screen);
  std::size_t renditions = 0;
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 1)) {
    if (bytes[bytes.find_first_not_of("0123456789;", at + 2)] == 'm') ++renditions;
  }
  // The clear's own, then light blue, light cyan, light blue.
  EXPECT_EQ(renditions, 4u) << ::testing::PrintToString(bytes);
}

TEST(TerminalRendererTest, ResetDrawsEverythingAgain) {
  Screen screen;
  writeAt(screen, 5, 5, 14, "kept");
  TerminalRenderer renderer;
  renderer.render(screen);
  renderer.reset({25, 80});
  EmulatedTerminal terminal;
  terminal.feed("garbage left by someone else");
  terminal.feed(renderer.render(screen));
  EXPECT_EQ(differences(terminal, screen), "");
}

}  // namespace
}  // namespace postsift::platform
