// Files on a Windows host. Names go from the board's code page 437 bytes to UTF-16 here, never
// through the ANSI code page; drive letters, backslashes and the case-insensitive look-up are
// the file system's own, but for a name that several entries match in other letter cases
// (wine over a Linux folder, a share, a case-sensitive folder), where its pick would be a guess.
#include "platform/files/file_system.h"

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "platform/files/case_twins.h"
#include "platform/files/windows/dos_error.h"
#include "platform/files/windows/reparse_point.h"
#include "text/wide_text.h"

namespace postsift::platform::os {

namespace {

// Where `path` is on this host, in full (hostPlaceOf).
std::string fullPathOf(std::string_view path);

// Takes the entry open on `handle` for an open that takes no link (below).
Result refuseLinkOpened(HANDLE& handle, const std::wstring& name, DWORD access, DWORD share);

HANDLE nativeOf(FileHandle file) {
  return reinterpret_cast<HANDLE>(file);
}

DWORD desiredAccess(Access access) {
  switch (access) {
    case Access::kRead:
      return GENERIC_READ;
    case Access::kWrite:
      return GENERIC_WRITE;
    case Access::kReadWrite:
      break;
  }
  return GENERIC_READ | GENERIC_WRITE;
}

DWORD shareMode(Sharing sharing) {
  switch (sharing) {
    case Sharing::kDenyAll:
      return 0;
    case Sharing::kDenyWrite:
      return FILE_SHARE_READ;
    case Sharing::kDenyRead:
      return FILE_SHARE_WRITE;
    case Sharing::kCompatibility:
    case Sharing::kDenyNone:
      break;
  }
  return FILE_SHARE_READ | FILE_SHARE_WRITE;
}

OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(offset);
  place.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return place;
}

// True when the directory part of `name` (the current directory for none) is a directory.
bool directoryOfExists(const std::wstring& name) {
  const std::size_t separator = name.find_last_of(L"\\/:");
  if (separator == std::wstring::npos) return true;
  std::wstring directory = name.substr(0, separator + 1);
  if (directory.back() != L':') directory.pop_back();
  if (directory.empty() || directory.back() == L':') directory += L'\\';
  const DWORD attributes = ::GetFileAttributesW(directory.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

constexpr DWORD kLargestTransfer = 1u << 30;

// Where the last component of `name` starts: after its last separator or drive prefix.
std::size_t lastComponentAt(std::wstring_view name) {
  const std::size_t separator = name.find_last_of(L"\\/:");
  return separator == std::wstring_view::npos ? 0 : separator + 1;
}

std::wstring_view lastComponent(std::wstring_view name) {
  return name.substr(lastComponentAt(name));
}

// The entries of the directory of `name` that equal its last component without regard to
// case, as the file system folds it.
struct CaseMatches {
  bool asWritten = false;
  std::vector<std::string> names;  // UTF-8
};

CaseMatches entriesMatching(const std::wstring& name) {
  CaseMatches matches;
  const std::wstring_view wanted = lastComponent(name);
  if (wanted.empty()) return matches;
  const std::wstring pattern = name.substr(0, lastComponentAt(name)) + L"*";
  WIN32_FIND_DATAW entry{};
  HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return matches;
  do {
    const std::wstring_view found(entry.cFileName);
    if (::CompareStringOrdinal(found.data(), static_cast<int>(found.size()), wanted.data(),
                               static_cast<int>(wanted.size()), TRUE) != CSTR_EQUAL) {
      continue;
    }
    if (found == wanted) matches.asWritten = true;
    matches.names.push_back(utf8FromWide(found));
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  return matches;
}

// The refusal of `name` when several entries match it in other cases and none as written;
// success otherwise, the file system's own look-up then deciding.
Result refuseCaseTwins(const std::wstring& name) {
  CaseMatches matches = entriesMatching(name);
  if (matches.asWritten || matches.names.size() < 2) return {};
  std::wstring directory = name.substr(0, lastComponentAt(name));
  // Named as a folder is (C:\BBS\MSGS), but for a root (C:\).
  if (directory.size() > 1 && directory.back() != L':' && directory[directory.size() - 2] != L':')
    directory.pop_back();
  return caseTwinsFailure(dosError::kFileNotFound, utf8FromWide(lastComponent(name)),
                          fullPathOf(utf8FromWide(directory.empty() ? L"." : directory)),
                          std::move(matches.names));
}

// The path of the file open on `handle` as the file system has it (its letter case on disk),
// without the volume; "" when the system cannot tell.
std::wstring foundPathOf(HANDLE handle) {
  std::wstring found(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(handle, found.data(), static_cast<DWORD>(found.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_NONE);
    if (length == 0) return {};
    if (length < found.size()) {
      found.resize(length);
      return found;
    }
    found.assign(length, L'\0');
  }
}

// The names found in another case that no other entry matched, with the file each opened.
// A base's text file is opened again for every message: the same file found again is the one
// already taken as the only match, and the folder is not listed again. Any other file found
// for the name is looked at anew.
std::map<std::wstring, std::wstring> onlyMatches;

// The refusal of the file open on `handle` for `name` when it was found in another case and
// several entries match; success when it was found as written or is the only match.
Result refuseOpenedCaseTwin(HANDLE handle, const std::wstring& name) {
  const std::wstring found = foundPathOf(handle);
  if (!found.empty() && lastComponent(found) == lastComponent(name)) return {};
  const auto known = onlyMatches.find(name);
  if (!found.empty() && known != onlyMatches.end() && known->second == found) return {};
  Result twins = refuseCaseTwins(name);
  if (twins.ok() && !found.empty()) onlyMatches[name] = found;
  return twins;
}

DWORD creationDisposition(Creation creation) {
  switch (creation) {
    case Creation::kCreateEmpty:
      return CREATE_ALWAYS;
    case Creation::kOpenOrCreate:
      return OPEN_ALWAYS;
    case Creation::kCreateNew:
      return CREATE_NEW;
    case Creation::kOpenExisting:
      break;
  }
  return OPEN_EXISTING;
}

// Writes all `bytes` at `offset`.
Result writeWhole(HANDLE file, const void* buffer, std::size_t bytes, std::uint64_t offset) {
  const auto* in = static_cast<const char*>(buffer);
  std::size_t put = 0;
  while (put < bytes) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes - put, kLargestTransfer));
    OVERLAPPED place = at(offset + put);
    DWORD part = 0;
    if (!::WriteFile(file, in + put, want, &part, &place)) {
      return windows::failure(::GetLastError(), dosError::kWriteError);
    }
    if (part == 0) return Result::failure(dosError::kWriteError);
    put += part;
  }
  return {};
}

// The whole file: from the start, every byte a 64-bit offset can reach.
OVERLAPPED wholeFile() {
  return at(0);
}

}  // namespace

Result FileSystem::openFile(std::string_view path, OpenMode mode, Creation creation,
                            FileHandle& file) {
  file = kNoFile;
  const std::wstring name = wideFromUtf8(path);
  if (name.empty()) return Result::failure(dosError::kFileNotFound);
  // A create would empty or make whichever entry the system picks: the names are looked at
  // first. Creates are few (the log, a transcript).
  if (creation != Creation::kOpenExisting) {
    if (Result twins = refuseCaseTwins(name); !twins.ok()) return twins;
  }
  // A link in the path's last place that the open does not take: the entry itself is opened
  // and looked at before anything is read or written. Such an open empties a file only once it
  // is known to be none: an entry overwritten whole would be the link.
  const bool takesNoLink = mode.lastLink != LastLink::kFollow;
  const bool emptyAfterLook = takesNoLink && creation == Creation::kCreateEmpty;
  const DWORD access = desiredAccess(mode.access);
  const DWORD share = shareMode(mode.sharing);
  HANDLE handle = ::CreateFileW(
      name.c_str(), access, share, nullptr,
      emptyAfterLook ? OPEN_ALWAYS : creationDisposition(creation),
      FILE_ATTRIBUTE_NORMAL | (takesNoLink ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A case-sensitive folder finds no entry in other cases; several there are no missing file.
    if (error == ERROR_FILE_NOT_FOUND) {
      if (Result twins = refuseCaseTwins(name); !twins.ok()) return twins;
    }
    // A name no entry can have (a control character in it) in a directory that is there is
    // a file not found, as on every other host; elsewhere it stays a path not found.
    if (error == ERROR_INVALID_NAME && directoryOfExists(name)) {
      return Result::failure(dosError::kFileNotFound, windows::systemMessage(error));
    }
    return windows::failure(error, dosError::kAccessDenied);
  }
  if (takesNoLink) {
    if (Result refused = refuseLinkOpened(handle, name, access, share); !refused.ok())
      return refused;
  }
  // A device or a pipe where a regular file is wanted: a console, a port, a printer.
  if (mode.kinds != FileKinds::kAny) {
    const DWORD type = ::GetFileType(handle);
    const bool pipe = type == FILE_TYPE_PIPE;
    if (type != FILE_TYPE_DISK && (mode.kinds == FileKinds::kRegularOnly || !pipe)) {
      ::CloseHandle(handle);
      return Result::failure(dosError::kAccessDenied,
                             pipe ? "a pipe, not a regular file" : "a device, not a regular file");
    }
  }
  // Found in another case, the file may be one of several that match; nothing has been read
  // or written yet when it is given back. Found as written, the directory is not listed.
  if (creation == Creation::kOpenExisting) {
    if (Result twins = refuseOpenedCaseTwin(handle, name); !twins.ok()) {
      ::CloseHandle(handle);
      return twins;
    }
  }
  if (emptyAfterLook) {
    FILE_END_OF_FILE_INFO end{};
    if (!::SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end)) {
      const DWORD error = ::GetLastError();
      ::CloseHandle(handle);
      return windows::failure(error, dosError::kAccessDenied);
    }
  }
  file = reinterpret_cast<FileHandle>(handle);
  return {};
}

Result FileSystem::closeFile(FileHandle file) {
  if (::CloseHandle(nativeOf(file))) return {};
  return windows::failure(::GetLastError(), dosError::kWriteError);
}

Result FileSystem::readAt(FileHandle file, std::uint64_t offset, void* buffer, std::size_t bytes,
                          std::size_t& got) {
  got = 0;
  auto* out = static_cast<char*>(buffer);
  while (got < bytes) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes - got, kLargestTransfer));
    OVERLAPPED place = at(offset + got);
    DWORD part = 0;
    if (!::ReadFile(nativeOf(file), out + got, want, &part, &place)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      return windows::failure(error, dosError::kReadPastEnd);
    }
    if (part == 0) break;
    got += part;
  }
  return {};
}

Result FileSystem::writeAt(FileHandle file, std::uint64_t offset, const void* buffer,
                           std::size_t bytes) {
  return writeWhole(nativeOf(file), buffer, bytes, offset);
}

Result FileSystem::fileSize(FileHandle file, std::uint64_t& bytes) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(nativeOf(file), &size)) {
    return windows::failure(::GetLastError(), dosError::kBadHandle);
  }
  bytes = static_cast<std::uint64_t>(size.QuadPart);
  return {};
}

Result FileSystem::truncateFile(FileHandle file, std::uint64_t length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  if (::SetFileInformationByHandle(nativeOf(file), FileEndOfFileInfo, &end, sizeof end)) {
    return {};
  }
  return windows::failure(::GetLastError(), dosError::kAccessDenied);
}

Result FileSystem::syncToDisk(FileHandle file) {
  if (::FlushFileBuffers(nativeOf(file))) return {};
  return windows::failure(::GetLastError(), dosError::kWriteError);
}

namespace {
// The 128-bit file ID where the file system has one (ReFS numbers files past 64 bits), else the
// 64-bit file index; the same call for every file of a volume, so two identities compare.
bool identityOf(HANDLE handle, FileIdentity& identity) {
  FILE_ID_INFO id{};
  if (::GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
    std::uint64_t high = 0, low = 0;
    for (int i = 0; i < 8; ++i) {
      low |= std::uint64_t{id.FileId.Identifier[i]} << (8 * i);
      high |= std::uint64_t{id.FileId.Identifier[8 + i]} << (8 * i);
    }
    identity = {id.VolumeSerialNumber, high, low};
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return false;
  identity = {info.dwVolumeSerialNumber, 0,
              (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  return true;
}
}  // namespace

namespace {

// The entry open on `handle` (opened as itself, FILE_FLAG_OPEN_REPARSE_POINT) for an open that
// takes no link: a symbolic link or a junction is closed and refused with where it points; a
// reparse point of another kind (a deduplicated file, a cloud placeholder) is opened again as
// the file it stands for, which must be the entry looked at; anything else stays as opened.
Result refuseLinkOpened(HANDLE& handle, const std::wstring& name, DWORD access, DWORD share) {
  const auto drop = [&handle] {
    ::CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
  };
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) {
    const DWORD error = ::GetLastError();
    drop();
    return windows::failure(error, dosError::kAccessDenied);
  }
  if (const std::optional<std::string> kind =
          windows::refusedLinkKind(tag.FileAttributes, tag.ReparseTag)) {
    std::vector<unsigned char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    const std::string target =
        ::DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                          static_cast<DWORD>(data.size()), &got, nullptr)
            ? windows::reparseTarget(data.data(), got)
            : "?";
    drop();
    return linkRefusal(*kind, target);
  }
  if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return {};
  FileIdentity entry, opened;
  const bool known = identityOf(handle, entry);
  drop();
  handle = ::CreateFileW(name.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return windows::failure(::GetLastError(), dosError::kAccessDenied);
  if (!known || !identityOf(handle, opened) || !(opened == entry)) {
    drop();
    return Result::failure(dosError::kAccessDenied, "replaced by another file while it was opened");
  }
  return {};
}

}  // namespace

Result FileSystem::identifyFile(FileHandle file, FileIdentity& identity) {
  if (identityOf(nativeOf(file), identity)) return {};
  return windows::failure(::GetLastError(), dosError::kBadHandle);
}

bool FileSystem::isStandardInput(FileHandle file) {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return false;
  FileIdentity opened, standard;
  return identityOf(nativeOf(file), opened) && identityOf(input, standard) && opened == standard;
}

Result FileSystem::identifyPath(std::string_view path, FileIdentity& identity) {
  const std::wstring name = wideFromUtf8(path);
  if (name.empty()) return Result::failure(dosError::kFileNotFound);
  // No access asked: the file's attributes only, whatever sharing its holders chose.
  HANDLE handle =
      ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return windows::failure(::GetLastError(), dosError::kFileNotFound);
  const bool identified = identityOf(handle, identity);
  const DWORD error = ::GetLastError();
  ::CloseHandle(handle);
  if (identified) return {};
  return windows::failure(error, dosError::kAccessDenied);
}

Result FileSystem::tryLockFile(FileHandle file, bool& heldElsewhere) {
  heldElsewhere = false;
  OVERLAPPED range = wholeFile();
  if (::LockFileEx(nativeOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                   MAXDWORD, &range)) {
    return {};
  }
  const DWORD error = ::GetLastError();
  heldElsewhere = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
  return windows::failure(error, dosError::kAccessDenied);
}

Result FileSystem::unlockFile(FileHandle file) {
  OVERLAPPED range = wholeFile();
  if (::UnlockFileEx(nativeOf(file), 0, MAXDWORD, MAXDWORD, &range)) return {};
  return windows::failure(::GetLastError(), dosError::kAccessDenied);
}

bool FileSystem::entryExists(std::string_view path) {
  const std::wstring name = wideFromUtf8(path);
  return !name.empty() && ::GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string FileSystem::hostPathOf(GivenPath path) {
  if (path.origin == TextOrigin::kCp437) return utf8FromWide(wideFromCp437(path.bytes));
  return std::string(path.bytes);
}

std::string FileSystem::hostPlaceOf(std::string_view path) {
  return fullPathOf(path);
}

namespace {

std::string fullPathOf(std::string_view path) {
  const std::wstring name = wideFromUtf8(path);
  if (name.empty()) return std::string(path);
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return utf8FromWide(name);
    if (length < full.size()) {
      full.resize(length);
      return utf8FromWide(full);
    }
    full.assign(length, L'\0');
  }
}

}  // namespace

}  // namespace postsift::platform::os
