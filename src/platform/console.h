// The text console of the run: writes at the cursor in the current attribute, with the break
// check that every console write makes. Console output does not fail.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/process.h"

namespace postsift::platform {

void consoleClear();
void consoleGotoXY(int column, int row);
void consoleWrite(std::string_view text);
void consoleWriteNumber(long long value);
void consoleNewLine();
void consoleSetAttribute(std::uint8_t attribute);
int consoleRow();
int consoleColumn();

// The rows now shown are worth a transcript line (a status line, a report).
void consoleNoteShown(int firstRow, int lastRow);

// Waits, showing the console first.
void waitMilliseconds(unsigned milliseconds);
// Reads one key without echo, showing the console first; the end of input reads as ESC.
int readKey();
Date currentDate();

}  // namespace postsift::platform
