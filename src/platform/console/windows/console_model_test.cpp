#include "platform/console/windows/console_model.h"

#include <gtest/gtest.h>

#include "platform/console/keys.h"

namespace postsift::platform::windows {
namespace {

TEST(ConsoleCell, GlyphAndAttributeOfEveryCell) {
  struct Case {
    Cell cell;
    wchar_t glyph;
    WORD attributes;
  } cases[] = {
      {{'A', 7}, L'A', 7},
      {{0, 7}, L' ', 7},                // byte 0 shows as a blank
      {{0x01, 9}, L'\u263a', 9},        // a control byte shows its glyph
      {{0xB0, 0x1E}, L'\u2591', 0x1E},  // yellow on blue
      {{0x7F, 11}, L'\u2302', 11},
      // Blinking white: bright white on a bright (grey) background.
      {{'X', 143},
       L'X',
       FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE | FOREGROUND_INTENSITY |
           BACKGROUND_INTENSITY},
  };
  for (const Case& c : cases) {
    const CHAR_INFO out = consoleCell(c.cell);
    EXPECT_EQ(out.Char.UnicodeChar, c.glyph) << int{c.cell.character};
    EXPECT_EQ(out.Attributes, c.attributes) << int{c.cell.character};
  }
}

TEST(ConsoleCell, WithoutColourHitsAreReverseAndBrightColoursWhite) {
  struct Case {
    std::uint8_t attribute;
    WORD attributes;
  } cases[] = {
      {7, 0x07},     // plain
      {9, 0x0F},     // a label: bright white
      {14, 0x0F},    // a value
      {15, 0xF0},    // a hit: black on white
      {12, 0xF0},    // a hit in a text line
      {143, 0xF0},   // a hit at the prompt, blinking
      {0x1E, 0xF0},  // yellow on blue: reverse
      {0x17, 0x70},  // grey on blue: reverse, not bold
  };
  for (const Case& c : cases) {
    EXPECT_EQ(consoleCell(Cell{'A', c.attribute}, false).Attributes, c.attributes)
        << int{c.attribute};
  }
}

KEY_EVENT_RECORD keyEvent(bool down, WORD virtualKey, wchar_t character, WORD repeat = 1) {
  KEY_EVENT_RECORD event{};
  event.bKeyDown = down;
  event.wRepeatCount = repeat;
  event.wVirtualKeyCode = virtualKey;
  event.uChar.UnicodeChar = character;
  return event;
}

TEST(KeysOf, WholeKeysWithoutTheirParts) {
  struct Case {
    const char* what;
    KEY_EVENT_RECORD event;
    std::vector<int> keys;
  } cases[] = {
      {"Y", keyEvent(true, 'Y', L'Y'), {'Y'}},
      {"y released", keyEvent(false, 'Y', L'y'), {}},
      {"ESC", keyEvent(true, VK_ESCAPE, 27), {27}},
      {"ESC as its virtual key alone", keyEvent(true, VK_ESCAPE, 0), {27}},
      {"ESC released", keyEvent(false, VK_ESCAPE, 0), {}},
      {"Enter", keyEvent(true, VK_RETURN, 13), {13}},
      {"arrow up", keyEvent(true, VK_UP, 0), {kOtherKey}},
      {"F1", keyEvent(true, VK_F1, 0), {kOtherKey}},
      {"shift alone", keyEvent(true, VK_SHIFT, 0), {}},
      {"ctrl alone", keyEvent(true, VK_CONTROL, 0), {}},
      {"held n", keyEvent(true, 'N', L'n', 3), {'n', 'n', 'n'}},
      {"held arrow", keyEvent(true, VK_DOWN, 0, 2), {kOtherKey, kOtherKey}},
      {"e acute", keyEvent(true, 'E', L'\u00e9'), {0x82}},
      {"euro", keyEvent(true, 'E', L'\u20ac'), {kOtherKey}},
      {"Alt and number pad", keyEvent(false, VK_MENU, L'\u00c4'), {0x8E}},
      {"Alt released alone", keyEvent(false, VK_MENU, 0), {}},
      {"high surrogate", keyEvent(true, 0, L'\xd83d'), {kOtherKey}},
      {"low surrogate", keyEvent(true, 0, L'\xde00'), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(keysOf(c.event), c.keys) << c.what;
}

TEST(WaitsBeforeClosing, OnlyInAConsoleOfItsOwnThatIsBothInputAndOutput) {
  struct Case {
    DWORD processes;
    bool input, output;
    bool waits;
  } cases[] = {
      {1, true, true, true},     // a double-click: the console was made for it
      {2, true, true, false},    // a shell or a batch file shares the console
      {3, true, true, false},    // a batch file started from a shell
      {0, false, false, false},  // no console at all
      {1, false, true, false},   // input redirected
      {1, true, false, false},   // output redirected
      {1, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(waitsBeforeClosing(c.processes, c.input, c.output), c.waits)
        << c.processes << " processes, input " << c.input << ", output " << c.output;
  }
}

}  // namespace
}  // namespace postsift::platform::windows
