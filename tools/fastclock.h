// What postsift_fastclock and the test harness that drives it agree on.
#pragma once

#include <string_view>

namespace postsift::fastclock {

// Set to anything: before each wait the program writes kWaitMark to standard output, once the
// frame of that moment has gone out. A reader of the terminal can look at the screen as it
// stood during each wait, however quickly the waits follow one another.
inline constexpr const char* kMarkWaitsVariable = "POSTSIFT_MARK_WAITS";
// An application program command, which the program itself never writes.
inline constexpr std::string_view kWaitMark = "\x1b_postsift-wait\x1b\\";

// A file descriptor: the first wait lasts until that descriptor reads its end (the other side
// closed it), so that the one who holds the other side can act during a wait.
inline constexpr const char* kHoldFirstWaitVariable = "POSTSIFT_HOLD_FIRST_WAIT";
// Milliseconds: the wait held is the first one of that length rather than the very first.
inline constexpr const char* kHoldWaitLengthVariable = "POSTSIFT_HOLD_WAIT_LENGTH";
// With kMarkWaitsVariable set, written to standard output as the held wait begins, and once a
// break (Ctrl-C or a terminating signal) has been taken during it: the holder knows the program
// is in the wait, and that a break it caused has arrived before it lets the wait end.
inline constexpr std::string_view kHeldMark = "\x1b_postsift-held\x1b\\";
inline constexpr std::string_view kBreakMark = "\x1b_postsift-break\x1b\\";

// The last line on standard error, written on leaving: "waits=N waited_ms=N peak_kib=N".
inline constexpr std::string_view kReportStart = "waits=";

}  // namespace postsift::fastclock
