// The Windows console's view of the screen model and of the keyboard, as pure functions: a
// screen cell as a console cell, a console key event as keys.
#pragma once

#include <windows.h>

#include <vector>

#include "platform/console/screen.h"

namespace postsift::platform::windows {

// The cell's code page 437 glyph in the cell's attribute. The console's attribute word has the
// text attribute's layout in its low byte, so the colours carry over as they are; bit 7, the
// blink bit, shows as a bright background, the way a DOS program in a console window shows it.
// Without `colour` (NO_COLOR) the console shows it in black, grey and white only: bold as
// bright white, reverse as black on grey (on white when bold).
CHAR_INFO consoleCell(const Cell& cell, bool colour = true);

// The keys one key event gives: none for a key released or a shift key alone; a character as
// its code page 437 byte (kOtherKey when code page 437 lacks it); any other key (an arrow, a
// function key) as one kOtherKey. The repeat count repeats them.
std::vector<int> keysOf(const KEY_EVENT_RECORD& event);

// Whether the process waits for a key before its console window closes: only when it was
// started in a console made for it alone (from Explorer, a double-click: `consoleProcesses`,
// the processes on the console when it started, is ours alone; a shell or a batch file shares
// its console) and both standard input and standard output are that console.
bool waitsBeforeClosing(DWORD consoleProcesses, bool inputIsConsole, bool outputIsConsole);

}  // namespace postsift::platform::windows
