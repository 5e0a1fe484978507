// What only Windows has: sharing modes that keep openers out, and names in UTF-16.
#include "platform/files/file_system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <vector>

#include "platform/files/file_failure.h"
#include "platform/files/files.h"
#include "platform/files/windows/dos_error.h"
#include "platform/files/windows/reparse_point.h"
#include "text/wide_text.h"

namespace postsift::platform::os {
namespace {

// The host's own files, with no fault seam between.
FileSystem& host() {
  return hostFileSystem();
}

namespace fs = std::filesystem;

class WindowsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    do {
      dir_ = fs::temp_directory_path() / ("postsift-win-" + std::to_string(random()));
    } while (!fs::create_directory(dir_));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // Holds `name` open the way another program (the board) may: `access` and `share`.
  HANDLE hold(const std::wstring& name, DWORD access, DWORD share) {
    const std::wstring full = (dir_ / name).wstring();
    HANDLE handle = ::CreateFileW(full.c_str(), access, share, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
    return handle;
  }
  std::string path(const std::string& name) const { return dir_.string() + "\\" + name; }

  fs::path dir_;
};

TEST_F(WindowsFileTest, SharingModesOfTheDosCodeMeetTheBoardsHandles) {
  struct Case {
    const char* what;
    DWORD boardAccess;
    DWORD boardShare;
    std::uint8_t code;
    IoStatus status;
  } cases[] = {
      // The board holds its files deny-none: a scan opens them beside it.
      {"board deny none", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 66,
       dosError::kNone},
      // A board holding a header deny-write keeps a read-and-write open out: access denied.
      {"board deny write", GENERIC_READ, FILE_SHARE_READ, 66, dosError::kAccessDenied},
      {"board deny write, we read", GENERIC_READ, FILE_SHARE_READ, 0x40, dosError::kNone},
      {"board deny all", GENERIC_READ, 0, 0x40, dosError::kAccessDenied},
      // Our deny-write open fails while the board writes.
      {"we deny write", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0x22,
       dosError::kAccessDenied},
  };
  for (const Case& c : cases) {
    HANDLE board = hold(L"GENERAL.HDR", c.boardAccess, c.boardShare);
    FileHandle file = kNoFile;
    EXPECT_EQ(host().openFile(path("GENERAL.HDR"), *decodeOpenMode(c.code), Creation::kOpenExisting,
                              file),
              c.status)
        << c.what;
    if (file != kNoFile) {
      EXPECT_EQ(host().closeFile(file), dosError::kNone);
    }
    ::CloseHandle(board);
  }
}

// The causes a user can act on; a lock held by another process cannot be shown in-process
// under wine, which keeps locks between processes only.
TEST(DosErrorOf, TheRealCause) {
  struct Case {
    DWORD error;
    IoStatus status;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, dosError::kFileNotFound},
      {ERROR_PATH_NOT_FOUND, dosError::kPathNotFound},
      {ERROR_INVALID_DRIVE, dosError::kPathNotFound},
      {ERROR_INVALID_NAME, dosError::kPathNotFound},
      {ERROR_TOO_MANY_OPEN_FILES, dosError::kTooManyOpenFiles},
      {ERROR_ACCESS_DENIED, dosError::kAccessDenied},
      {ERROR_SHARING_VIOLATION, dosError::kAccessDenied},
      {ERROR_LOCK_VIOLATION, dosError::kAccessDenied},
      {ERROR_DISK_FULL, dosError::kWriteError},
      {ERROR_HANDLE_DISK_FULL, dosError::kWriteError},
      {ERROR_WRITE_PROTECT, dosError::kWriteProtected},
      {ERROR_NOT_READY, dosError::kDriveNotReady},
      {ERROR_CRC, dosError::kDataError},
      {ERROR_GEN_FAILURE, dosError::kHardwareFailure},
      {ERROR_NOT_ENOUGH_MEMORY, 77},  // anything else: the operation's own number
  };
  for (const Case& c : cases) EXPECT_EQ(windows::dosErrorOf(c.error, 77), c.status) << c.error;
}

TEST_F(WindowsFileTest, NamesTheBoardStoresAreCodePage437NotTheAnsiCodePage) {
  // "J\x94RG" is JÖRG in code page 437 (in Windows-1252 it would be JöRG's neighbour, a quote).
  const auto stored = [this](const std::string& name) {
    return host().hostPathOf(GivenPath(path(name), TextOrigin::kCp437));
  };
  FileHandle file = kNoFile;
  ASSERT_EQ(
      host().openFile(stored("J\x99RG.DAT"), *decodeOpenMode(66), Creation::kCreateEmpty, file),
      dosError::kNone);
  ASSERT_EQ(host().closeFile(file), dosError::kNone);
  EXPECT_TRUE(fs::exists(dir_ / L"J\u00d6RG.DAT"));
  // The file system's own look-up ignores case, beyond ASCII too.
  EXPECT_TRUE(host().entryExists(stored("j\x94rg.dat")));
}

// Where a board's file was opened, as a deletion records it, is the host's own text: opened
// again from there (as an undelete does), it is the same file.
TEST_F(WindowsFileTest, TheHostPathOfAStoredNameKeepsItsCharacters) {
  std::ofstream(dir_ / L"J\u00d6RG.HDR") << "x";
  DataFile stored;
  ASSERT_EQ(stored.open(GivenPath(path("J\x99RG.HDR"), TextOrigin::kCp437), 1), dosError::kNone);
  EXPECT_EQ(stored.hostPath(), path("J\xC3\x96RG.HDR"));
  bool named = false;
  ASSERT_EQ(stored.pathStillNamesIt(named), dosError::kNone);
  EXPECT_TRUE(named);
  DataFile again;
  EXPECT_EQ(again.open(stored.hostPath(), 1), dosError::kNone);
}

TEST_F(WindowsFileTest, AHostPathKeepsEveryCharacter) {
  // A folder whose name code page 437 cannot write, as the command line gives it (UTF-8).
  fs::create_directory(dir_ / L"\u0141ukasz");
  std::ofstream(dir_ / L"\u0141ukasz" / L"postsift.cfg") << "x";
  const std::string given = path("\xC5\x81ukasz\\postsift.cfg");
  TextFile file;
  EXPECT_EQ(file.openRead(given), dosError::kNone);
  EXPECT_EQ(file.close(), dosError::kNone);
  // Where it is, for a failure line, is UTF-8 too.
  EXPECT_EQ(host().hostPlaceOf(host().hostPathOf(given)), given);
  // So is the path that the look-up of an open file's name and an append take.
  DataFile data;
  ASSERT_EQ(data.open(given, 1, FileAccess::kReadOnly), dosError::kNone);
  bool named = false;
  ASSERT_EQ(data.pathStillNamesIt(named), dosError::kNone);
  EXPECT_TRUE(named);
  AppendFile appended;
  ASSERT_EQ(appended.open(path("\xC5\x81ukasz\\DELETED.LOG")), dosError::kNone);
  EXPECT_EQ(appended.close(), dosError::kNone);
  EXPECT_TRUE(fs::exists(dir_ / L"\u0141ukasz" / L"DELETED.LOG"));
}

// An open that takes no link in a path's last place refuses the two kinds of reparse point
// that lead elsewhere, and opens every other kind as the file it stands for. (wine makes no
// reparse point of its own, so the backend's decision is held to its table here.)
TEST(ReparsePoint, OnlySymbolicLinksAndJunctionsAreRefused) {
  constexpr DWORD kReparse = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE;
  const struct {
    DWORD attributes;
    DWORD tag;
    const char* kind;
  } cases[] = {
      {FILE_ATTRIBUTE_ARCHIVE, 0, nullptr},
      {FILE_ATTRIBUTE_ARCHIVE, IO_REPARSE_TAG_SYMLINK, nullptr},  // a tag without the attribute
      {kReparse, IO_REPARSE_TAG_SYMLINK, "a symbolic link"},
      {kReparse | FILE_ATTRIBUTE_DIRECTORY, IO_REPARSE_TAG_MOUNT_POINT, "a junction"},
      {kReparse, 0x80000013, nullptr},  // a deduplicated file
      {kReparse, 0x9000001A, nullptr},  // a cloud placeholder
      {kReparse, 0x8000001B, nullptr},  // an app execution alias
  };
  for (const auto& c : cases) {
    const std::optional<std::string> kind = windows::refusedLinkKind(c.attributes, c.tag);
    if (c.kind == nullptr) {
      EXPECT_FALSE(kind) << std::hex << c.tag;
    } else {
      EXPECT_EQ(kind, std::optional<std::string>(c.kind)) << std::hex << c.tag;
    }
  }
}

// Reparse data as FSCTL_GET_REPARSE_POINT gives it: the tag, the length, the names' offsets and
// lengths, a symbolic link's flags, then the names.
std::vector<unsigned char> reparseData(DWORD tag, const std::wstring& substitute,
                                       const std::wstring& print) {
  std::vector<unsigned char> data;
  const auto put = [&data](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) data.push_back(static_cast<unsigned char>(value >> (8 * i)));
  };
  const auto size = [](const std::wstring& name) {
    return static_cast<std::uint32_t>(name.size() * 2);
  };
  put(tag, 4);
  put(0, 2);
  put(0, 2);
  put(0, 2);
  put(size(substitute), 2);
  put(size(substitute), 2);
  put(size(print), 2);
  if (tag == IO_REPARSE_TAG_SYMLINK) put(0, 4);
  for (wchar_t c : substitute + print) put(static_cast<std::uint32_t>(c), 2);
  return data;
}

TEST(ReparsePoint, ALinkIsToldByWhereItPoints) {
  const auto link =
      reparseData(IO_REPARSE_TAG_SYMLINK, L"\\??\\C:\\Windows\\win.ini", L"C:\\Windows\\win.ini");
  EXPECT_EQ(windows::reparseTarget(link.data(), link.size()), "C:\\Windows\\win.ini");
  // A junction that gives no print name: its substitute name.
  const auto junction = reparseData(IO_REPARSE_TAG_MOUNT_POINT, L"\\??\\D:\\\u00c4", L"");
  EXPECT_EQ(windows::reparseTarget(junction.data(), junction.size()), "\\??\\D:\\\xC3\x84");
  // Cut inside its print name: the substitute name; cut shorter, or of another kind: nothing.
  EXPECT_EQ(windows::reparseTarget(link.data(), link.size() - 2), "\\??\\C:\\Windows\\win.ini");
  EXPECT_EQ(windows::reparseTarget(link.data(), 8), "?");
  const auto other = reparseData(0x80000013, L"x", L"y");
  EXPECT_EQ(windows::reparseTarget(other.data(), other.size()), "?");
}

TEST(WideText, EveryByteTurnsIntoItsCharacterAndBack) {
  for (int byte = 1; byte < 256; ++byte) {
    const std::string bytes(1, static_cast<char>(byte));
    const std::wstring wide = wideFromCp437(bytes);
    ASSERT_EQ(wide.size(), 1u);
    if (byte < 0x80) {
      EXPECT_EQ(wide[0], static_cast<wchar_t>(byte));  // controls stay controls
    }
    EXPECT_EQ(cp437FromWide(wide), bytes) << byte;
  }
  EXPECT_EQ(wideFromCp437("C:\\BBS\\\x8E"), L"C:\\BBS\\\u00c4");
  EXPECT_EQ(cp437FromWide(L"\u20ac\U0001F600x"), "??x");
}

TEST(WideText, Utf8AndUtf16) {
  const struct {
    std::string utf8;
    std::wstring wide;
  } both[] = {
      {"C:\\\xC5\x81ukasz\\", L"C:\\\u0141ukasz\\"},
      {"\xF0\x9F\x98\x80", L"\U0001F600"},  // a pair of surrogates
      {"\x1B\xC2\x9B", L"\x1B\x9B"},
  };
  for (const auto& c : both) {
    EXPECT_EQ(wideFromUtf8(c.utf8), c.wide) << c.utf8;
    EXPECT_EQ(utf8FromWide(c.wide), c.utf8) << c.utf8;
  }
  // What is not well-formed becomes U+FFFD.
  EXPECT_EQ(wideFromUtf8("a\xFF\xC3"), L"a\uFFFD\uFFFD");
  EXPECT_EQ(utf8FromWide(std::wstring(1, static_cast<wchar_t>(0xD800)) + L"x"), "\xEF\xBF\xBDx");
}

// The failure line names the file as given, its full path here and the system's own words.
TEST_F(WindowsFileTest, AFailedOpenIsDescribedInTheSystemsWords) {
  const std::string given = path("MISSING.DAT");
  DataFile file;
  const FileStatus missing = file.open(given, 1);
  ASSERT_EQ(missing, dosError::kFileNotFound);
  const FileFailure& failure = missing.failure;
  EXPECT_EQ(failure.givenPath, given);
  EXPECT_EQ(failure.hostPlace, given) << "the temporary directory's path is already full";
  EXPECT_EQ(failure.reason, windows::systemMessage(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(failure.reason.find('\n'), std::string::npos);
  EXPECT_NE(failure.reason.back(), '.');

  // A sharing violation: the board holds the file deny-write.
  HANDLE board = hold(L"HELD.HDR", GENERIC_READ, FILE_SHARE_READ);
  fileOpenMode = 66;
  const FileStatus held = file.open(path("HELD.HDR"), 1);
  fileOpenMode = 2;
  EXPECT_EQ(held, dosError::kAccessDenied);
  EXPECT_EQ(held.failure.reason, windows::systemMessage(ERROR_SHARING_VIOLATION));
  ::CloseHandle(board);
}

// Records past 4 GiB land where they belong, in a 32-bit build too: the positions the file
// layer passes down are 64-bit, and so are the OVERLAPPED offsets. The file is sparse, so that
// no host has to write the gap.
TEST_F(WindowsFileTest, RecordsPastFourGibibytesLandWhereTheyBelong) {
  HANDLE created = hold(L"HUGE.HDR", GENERIC_READ | GENERIC_WRITE, 0);
  DWORD ignored = 0;
  ASSERT_TRUE(
      ::DeviceIoControl(created, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr));
  ::CloseHandle(created);

  constexpr std::size_t kHeader = 326;
  constexpr std::uint32_t kFar = 13'200'000;  // starts at 4 303 200 000, past 2^32
  constexpr std::uint64_t kFarByte = std::uint64_t{kFar} * kHeader;
  static_assert(kFarByte > 0xFFFF'FFFFu);
  const std::string distant(kHeader, 'F');
  const std::string first(kHeader, 'N');
  DataFile file;
  ASSERT_EQ(file.open(path("HUGE.HDR"), kHeader), dosError::kNone);
  ASSERT_EQ(file.seek(kFar), dosError::kNone);
  ASSERT_EQ(file.write(distant.data()), dosError::kNone);
  ASSERT_EQ(file.seek(0), dosError::kNone);
  ASSERT_EQ(file.write(first.data()), dosError::kNone);

  std::uint64_t records = 0;
  ASSERT_EQ(file.size(records), dosError::kNone);
  EXPECT_EQ(records, kFar + 1u);
  std::string back(kHeader, '\0');
  ASSERT_EQ(file.seek(kFar), dosError::kNone);
  ASSERT_EQ(file.read(back.data()), dosError::kNone);
  EXPECT_EQ(back, distant);
  ASSERT_EQ(file.readAt(0, back.data(), kHeader), dosError::kNone);
  EXPECT_EQ(back, first);
  // The gap reads as zeros, and a byte-addressed read there sees the record's first bytes.
  char edge[4] = {1, 1, 1, 1};
  ASSERT_EQ(file.readAt(kFarByte - 2, edge, sizeof edge), dosError::kNone);
  EXPECT_EQ(std::string(edge, sizeof edge), std::string("\0\0FF", 4));
  ASSERT_EQ(file.close(), dosError::kNone);

  FileHandle raw = kNoFile;
  ASSERT_EQ(host().openFile(path("HUGE.HDR"), OpenMode{Access::kReadWrite, Sharing::kDenyNone},
                            Creation::kOpenExisting, raw),
            dosError::kNone);
  ASSERT_EQ(host().truncateFile(raw, kFarByte + 1), dosError::kNone);
  std::uint64_t bytes = 0;
  ASSERT_EQ(host().fileSize(raw, bytes), dosError::kNone);
  EXPECT_EQ(bytes, kFarByte + 1);
  ASSERT_EQ(host().closeFile(raw), dosError::kNone);
}

}  // namespace
}  // namespace postsift::platform::os
