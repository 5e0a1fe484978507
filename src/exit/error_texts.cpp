/*
 * Builds the wording for a run-time error number or an exit code from two constant tables. Both
 * public functions search their table with lookUp, which falls back to the number itself, so an
 * unlisted code still gives a readable text. Only the error description gets a category in front,
 * chosen by range and independently of whether the table knows the code.
 */
#include "exit/error_texts.h"

#include <string_view>

namespace postsift {

namespace {

struct CodeText {
  int code;
  std::string_view text;
};

// The odd spellings are the program's own and stay as they are.
constexpr CodeText kErrorMessages[] = {
    {2, "File Not Found"},
    {3, "Path Not Found"},
    {4, "Too Many Open Files"},
    {5, "File Access Denied"},
    {6, "Bad File Handle"},
    {12, "Bad File Access Code"},
    {15, "Bad Drive Number"},
    {16, "Can't Remove Current Dir"},
    {17, "Can't Rename Across Drives"},
    {100, "Disk Read Error, Read Past EOF On Typed File"},
    {101, "Disk Write Error"},
    {102, "File Not Assigned"},
    {103, "File Not Open"},
    {104, "File Not Open For Input"},
    {105, "File Not Npen Nor Nutput"},
    {106, "Bad Numeric Format"},
    {150, "Disk Is Write-Protected"},
    {151, "Unknown Diskette Unit"},
    {152, "Drive Not Ready"},
    {153, "Unknown Command"},
    {154, "CRC Crror In Data"},
    {155, "Bad Drive Request Structure Length"},
    {156, "Disk Seek Error"},
    {157, "Unknown Diskette Type"},
    {158, "Sector Not Found"},
    {159, "Printer Out Of Paper"},
    {160, "Device Write Fault"},
    {161, "Device Read Fault"},
    {162, "Hardware Failure"},
    {200, "Division By Zero"},
    {201, "Range Check"},
    {202, "Stack Overflow"},
    {203, "Heap Overflow (Not Enough Memory To Run)"},
    {204, "Bad Pointer Operation"},
    {205, "Floating Point Overflow"},
    {206, "Floating Point Underflow"},
    {207, "Bad Floating Point Operation"},
};

// Kept apart from the error table because the same number means different things: 2 is "File Not
// Found" as an error but "Time Limit Exceeded" as an exit code.
constexpr CodeText kExitReasons[] = {
    {0, "Normal Termination"},
    {1, "Carrier Lost"},
    {2, "Time Limit Exceeded"},
    {3, "User Inactivity Timeout"},
    {4, "Cannot Find Dorinfo1.def"},
    {5, "Cannot Find ExitInfo.Bbs"},
    {6, "Directory Change/Read Error"},
    {7, "CTS Timeout"},
    {8, "Forced Exit via RAXIT Semaphore"},
    {9, "Cannot Find Door.Sys"},
    {kExitIncomplete, "Search Incomplete"},
};

// The array is taken by reference so that N is deduced and a row can be added without a count to
// update. The first row with the code wins, so a duplicate further down would not be seen.
template <std::size_t N>
std::string lookUp(const CodeText (&table)[N], int code) {
  for (const CodeText& row : table) {
    if (row.code == code) return std::string(row.text);
  }
  return std::to_string(code);
}

// Zero, negative codes and those from 250 up fall through to the last line. The prefixes end at
// the colon, and the message follows with no space between.
std::string_view categoryOf(int code) {
  if (code >= 1 && code <= 99) return "DOS ERROR :";
  if (code >= 100 && code <= 149) return "I/O ERROR :";
  if (code >= 150 && code <= 199) return "CRITICAL ERROR :";
  if (code >= 200 && code <= 249) return "FATAL ERROR :";
  return "UNKNOWN ERROR :";
}

}  // namespace

// Code 99 has a category but no row, so it gives "DOS ERROR :99".
std::string errorDescription(std::int16_t code) {
  return std::string(categoryOf(code)) + lookUp(kErrorMessages, code);
}

std::string exitReason(std::int16_t code) {
  return lookUp(kExitReasons, code);
}

}  // namespace postsift
