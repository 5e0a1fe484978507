#include "platform/console/windows/console_model.h"

#include "platform/console/keys.h"
#include "platform/console/terminal_choice.h"
#include "text/cp437.h"

namespace postsift::platform::windows {

namespace {

bool isShiftKey(WORD virtualKey) {
  switch (virtualKey) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

int keyOfCharacter(wchar_t character) {
  const char32_t unit = static_cast<char16_t>(character);
  if (unit < 0x80) return static_cast<int>(unit);
  const std::optional<std::uint8_t> byte = cp437Byte(unit);
  return byte && *byte >= 0x80 ? *byte : kOtherKey;
}

}  // namespace

CHAR_INFO consoleCell(const Cell& cell, bool colour) {
  CHAR_INFO out{};
  out.Char.UnicodeChar = static_cast<WCHAR>(cp437CodePoint(cell.character));
  out.Attributes = cell.attribute;
  if (!colour) {
    const std::uint8_t shown = monochromeAttribute(cell.attribute);
    const bool bold = (shown & 0x08) != 0;
    out.Attributes = (shown & 0x70) != 0 ? (bold ? 0xF0 : 0x70) : (bold ? 0x0F : 0x07);
  }
  return out;
}

std::vector<int> keysOf(const KEY_EVENT_RECORD& event) {
  const wchar_t character = event.uChar.UnicodeChar;
  int key;
  if (!event.bKeyDown) {
    // A character typed as Alt and digits on the number pad comes with the release of Alt.
    if (event.wVirtualKeyCode != VK_MENU || character == 0) return {};
    key = keyOfCharacter(character);
  } else if (character != 0) {
    // The low half of a character beyond the plane: its high half already gave the key.
    if (character >= 0xDC00 && character <= 0xDFFF) return {};
    key = keyOfCharacter(character);
  } else if (event.wVirtualKeyCode == VK_ESCAPE) {
    // A console hosted in a terminal gives ESC as its virtual key alone, with no character.
    key = 27;
  } else if (isShiftKey(event.wVirtualKeyCode)) {
    return {};
  } else {
    key = kOtherKey;
  }
  return std::vector<int>(event.bKeyDown ? std::max<WORD>(event.wRepeatCount, 1) : 1, key);
}

bool waitsBeforeClosing(DWORD consoleProcesses, bool inputIsConsole, bool outputIsConsole) {
  return consoleProcesses == 1 && inputIsConsole && outputIsConsole;
}

}  // namespace postsift::platform::windows
