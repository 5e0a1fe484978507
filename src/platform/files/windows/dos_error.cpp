#include "platform/files/windows/dos_error.h"

#include "platform/files/file_system.h"

namespace postsift::platform::windows {

IoStatus dosErrorOf(DWORD error, IoStatus otherwise) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return dosError::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return dosError::kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return dosError::kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    // Another program holds the file in a sharing mode that keeps us out (a board with its
    // files open deny-write), or has locked the part we touch. DOS gives these opens as
    // access denied too; the text says what to look at.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return dosError::kAccessDenied;
    case ERROR_INVALID_HANDLE:
      return dosError::kBadHandle;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return dosError::kFileExists;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return dosError::kWriteError;
    // The critical errors of DOS, in their order.
    case ERROR_WRITE_PROTECT:
      return dosError::kWriteProtected;
    case ERROR_NOT_READY:
      return dosError::kDriveNotReady;
    case ERROR_CRC:
      return dosError::kDataError;
    case ERROR_SEEK:
      return dosError::kSeekError;
    case ERROR_SECTOR_NOT_FOUND:
      return dosError::kSectorNotFound;
    case ERROR_WRITE_FAULT:
      return dosError::kWriteFault;
    case ERROR_READ_FAULT:
      return dosError::kReadFault;
    case ERROR_GEN_FAILURE:
      return dosError::kHardwareFailure;
    default:
      return otherwise;
  }
}

os::Result failure(DWORD error, IoStatus otherwise) {
  return os::Result::failure(dosErrorOf(error, otherwise), systemMessage(error));
}

}  // namespace postsift::platform::windows
