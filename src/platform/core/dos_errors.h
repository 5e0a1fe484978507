// The DOS error numbers: what a failed operation gives, and what a run that it ends exits with.
#pragma once

namespace postsift::platform {

using IoStatus = int;

namespace dosError {
inline constexpr IoStatus kNone = 0;
inline constexpr IoStatus kFileNotFound = 2;
inline constexpr IoStatus kPathNotFound = 3;
inline constexpr IoStatus kTooManyOpenFiles = 4;
inline constexpr IoStatus kAccessDenied = 5;
inline constexpr IoStatus kBadHandle = 6;
inline constexpr IoStatus kBadAccessCode = 12;
inline constexpr IoStatus kFileExists = 80;
inline constexpr IoStatus kReadPastEnd = 100;
inline constexpr IoStatus kWriteError = 101;
inline constexpr IoStatus kNotOpen = 103;
inline constexpr IoStatus kNotOpenForInput = 104;
inline constexpr IoStatus kNotOpenForOutput = 105;
inline constexpr IoStatus kBadNumericFormat = 106;
// The critical errors a disk can report (the file layer itself never gives them).
inline constexpr IoStatus kWriteProtected = 150;
inline constexpr IoStatus kDriveNotReady = 152;
inline constexpr IoStatus kDataError = 154;
inline constexpr IoStatus kSeekError = 156;
inline constexpr IoStatus kSectorNotFound = 158;
inline constexpr IoStatus kWriteFault = 160;
inline constexpr IoStatus kReadFault = 161;
inline constexpr IoStatus kHardwareFailure = 162;
}  // namespace dosError

}  // namespace postsift::platform
