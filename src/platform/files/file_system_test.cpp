// The host's files under the file layer, on the real file system of the host the tests run on.
#include "platform/files/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace postsift::platform::os {
namespace {

// The host's own files, with no fault seam between.
FileSystem& host() {
  return hostFileSystem();
}

namespace fs = std::filesystem;

TEST(DecodeOpenMode, AccessAndSharingOfTheDosCode) {
  struct Case {
    std::uint8_t code;
    std::optional<OpenMode> mode;
  } cases[] = {
      {66, OpenMode{Access::kReadWrite, Sharing::kDenyNone}},
      {2, OpenMode{Access::kReadWrite, Sharing::kCompatibility}},
      {0, OpenMode{Access::kRead, Sharing::kCompatibility}},
      {0x11, OpenMode{Access::kWrite, Sharing::kDenyAll}},
      {0x20, OpenMode{Access::kRead, Sharing::kDenyWrite}},
      {0x32, OpenMode{Access::kReadWrite, Sharing::kDenyRead}},
      {0xC2, OpenMode{Access::kReadWrite, Sharing::kDenyNone}},  // no-inherit changes nothing
      {3, std::nullopt},
      {7, std::nullopt},
      {0x52, std::nullopt},
      {0x72, std::nullopt},
      {0x0A, std::nullopt},  // bit 3 is reserved
  };
  for (const Case& c : cases) EXPECT_EQ(decodeOpenMode(c.code), c.mode) << int{c.code};
}

class OsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    do {
      dir_ = fs::temp_directory_path() / ("postsift-os-" + std::to_string(random()));
    } while (!fs::create_directory(dir_));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // The name in the test's directory, as the file layer would pass it.
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
  static constexpr OpenMode kShared{Access::kReadWrite, Sharing::kDenyNone};
};

TEST_F(OsFileTest, OpenFailuresGiveTheirDosNumbers) {
  fs::create_directory(dir_ / "sub");
  struct Case {
    std::string path;
    OpenMode mode;
    IoStatus status;
  } cases[] = {
      {path("MISSING.DAT"), kShared, dosError::kFileNotFound},
      {path("nodir/MISSING.DAT"), kShared, dosError::kPathNotFound},
      {path("sub"), kShared, dosError::kAccessDenied},
      {path("sub"), OpenMode{Access::kRead, Sharing::kDenyNone}, dosError::kAccessDenied},
  };
  for (const Case& c : cases) {
    FileHandle file = 12345;
    EXPECT_EQ(host().openFile(c.path, c.mode, Creation::kOpenExisting, file), c.status) << c.path;
    EXPECT_EQ(file, kNoFile) << c.path;
  }
  FileHandle file = kNoFile;
  EXPECT_EQ(host().openFile(path("nodir/NEW.LOG"), kShared, Creation::kCreateEmpty, file),
            dosError::kPathNotFound);
  // A name longer than the host takes is the host's own failure, never a file cut to fit.
  for (const Creation creation : {Creation::kOpenExisting, Creation::kCreateEmpty}) {
    const IoStatus tooLong =
        host().openFile(path(std::string(300, 'N')), kShared, creation, file).status;
#ifdef _WIN32
    // Wine says not found, Windows path not found.
    EXPECT_TRUE(tooLong == dosError::kFileNotFound || tooLong == dosError::kPathNotFound)
        << tooLong;
#else
    EXPECT_EQ(tooLong, dosError::kPathNotFound);
#endif
    EXPECT_EQ(file, kNoFile);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A create of a new file never opens an entry that is there: not a file, a directory, or (on a
// POSIX host) a link, even one that leads nowhere.
TEST_F(OsFileTest, ACreateOfANewFileRefusesEveryEntryThatIsThere) {
  std::ofstream(dir_ / "THERE.TXT") << "kept";
  fs::create_directory(dir_ / "sub");
  std::vector<std::string> there = {path("THERE.TXT"), path("sub")};
#ifndef _WIN32
  fs::create_symlink(dir_ / "nowhere", dir_ / "link.txt");
  there.push_back(path("link.txt"));
#endif
  for (const std::string& name : there) {
    FileHandle file = 12345;
    EXPECT_EQ(host().openFile(name, kShared, Creation::kCreateNew, file), dosError::kFileExists)
        << name;
    EXPECT_EQ(file, kNoFile);
  }
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
  std::ifstream kept(dir_ / "THERE.TXT");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
  FileHandle file = kNoFile;
  ASSERT_EQ(host().openFile(path("NEW.TXT"), kShared, Creation::kCreateNew, file), dosError::kNone);
  std::uint64_t size = 1;
  ASSERT_EQ(host().fileSize(file, size), dosError::kNone);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(host().closeFile(file), dosError::kNone);
}

TEST_F(OsFileTest, PositionedReadsAndWritesSizeAndTruncation) {
  FileHandle file = kNoFile;
  ASSERT_EQ(host().openFile(path("F.DAT"), kShared, Creation::kCreateEmpty, file), dosError::kNone);
  ASSERT_EQ(host().writeAt(file, 4, "abcdef", 6), dosError::kNone);  // a gap reads as zeros
  ASSERT_EQ(host().writeAt(file, 0, "XY", 2), dosError::kNone);
  std::uint64_t size = 0;
  ASSERT_EQ(host().fileSize(file, size), dosError::kNone);
  EXPECT_EQ(size, 10u);

  char buffer[16] = {};
  std::size_t got = 99;
  ASSERT_EQ(host().readAt(file, 0, buffer, 10, got), dosError::kNone);
  EXPECT_EQ(std::string(buffer, got), std::string("XY\0\0abcdef", 10));
  // Near and past the end a read gives what there is, without failing.
  ASSERT_EQ(host().readAt(file, 7, buffer, 16, got), dosError::kNone);
  EXPECT_EQ(std::string(buffer, got), "def");
  ASSERT_EQ(host().readAt(file, 50, buffer, 16, got), dosError::kNone);
  EXPECT_EQ(got, 0u);

  ASSERT_EQ(host().truncateFile(file, 5), dosError::kNone);
  ASSERT_EQ(host().fileSize(file, size), dosError::kNone);
  EXPECT_EQ(size, 5u);
  ASSERT_EQ(host().closeFile(file), dosError::kNone);

  // Opening again keeps the contents; creating empties them.
  ASSERT_EQ(host().openFile(path("F.DAT"), OpenMode{Access::kRead, Sharing::kDenyNone},
                            Creation::kOpenExisting, file),
            dosError::kNone);
  ASSERT_EQ(host().readAt(file, 0, buffer, 16, got), dosError::kNone);
  EXPECT_EQ(std::string(buffer, got), std::string("XY\0\0a", 5));
  EXPECT_NE(host().writeAt(file, 0, "Z", 1), dosError::kNone);  // opened for reading only
  ASSERT_EQ(host().closeFile(file), dosError::kNone);
  ASSERT_EQ(host().openFile(path("F.DAT"), kShared, Creation::kCreateEmpty, file), dosError::kNone);
  ASSERT_EQ(host().fileSize(file, size), dosError::kNone);
  EXPECT_EQ(size, 0u);
  ASSERT_EQ(host().closeFile(file), dosError::kNone);
}

TEST_F(OsFileTest, ALockIsTakenLetGoAndTakenAgain) {
  FileHandle file = kNoFile;
  ASSERT_EQ(host().openFile(path("ERRORS.LOG"), kShared, Creation::kOpenOrCreate, file),
            dosError::kNone);
  ASSERT_EQ(host().writeAt(file, 0, "old", 3), dosError::kNone);
  ASSERT_EQ(host().closeFile(file), dosError::kNone);
  // Opened again, or created: what is there stays.
  ASSERT_EQ(host().openFile(path("ERRORS.LOG"), kShared, Creation::kOpenOrCreate, file),
            dosError::kNone);
  std::uint64_t size = 0;
  ASSERT_EQ(host().fileSize(file, size), dosError::kNone);
  EXPECT_EQ(size, 3u);
  // The holder reads, writes and cuts under its own lock.
  ASSERT_EQ(host().lockFile(file), dosError::kNone);
  char buffer[4] = {};
  std::size_t got = 0;
  ASSERT_EQ(host().readAt(file, 0, buffer, 3, got), dosError::kNone);
  ASSERT_EQ(host().writeAt(file, 3, "new", 3), dosError::kNone);
  ASSERT_EQ(host().truncateFile(file, 5), dosError::kNone);
  ASSERT_EQ(host().unlockFile(file), dosError::kNone);
  ASSERT_EQ(host().lockFile(file), dosError::kNone);
  ASSERT_EQ(host().unlockFile(file), dosError::kNone);
  ASSERT_EQ(host().closeFile(file), dosError::kNone);
  std::ifstream in(dir_ / "ERRORS.LOG", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "oldne");
}

#ifndef _WIN32
// Another process that holds the lock keeps us waiting, for a bounded while only.
TEST_F(OsFileTest, ALockHeldElsewhereIsWaitedForAWhileThenRefused) {
  FileHandle file = kNoFile;
  ASSERT_EQ(host().openFile(path("ERRORS.LOG"), kShared, Creation::kOpenOrCreate, file),
            dosError::kNone);
  int held[2], release[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    FileHandle own = kNoFile;
    char byte = 0;
    if (!host().openFile(path("ERRORS.LOG"), kShared, Creation::kOpenExisting, own).ok() ||
        !host().lockFile(own).ok())
      ::_exit(1);
    (void)!::write(held[1], "x", 1);
    (void)!::read(release[0], &byte, 1);
    ::_exit(0);  // the lock goes with the process
  }
  char byte = 0;
  ASSERT_EQ(::read(held[0], &byte, 1), 1);
  const Result refused = host().lockFile(file);
  EXPECT_EQ(refused, dosError::kAccessDenied);
  EXPECT_FALSE(refused.reason.empty());
  ASSERT_EQ(::write(release[1], "x", 1), 1);
  int status = 0;
  ::waitpid(holder, &status, 0);
  EXPECT_EQ(host().lockFile(file), dosError::kNone);
  EXPECT_EQ(host().closeFile(file), dosError::kNone);
  for (int end : {held[0], held[1], release[0], release[1]}) ::close(end);
}
#endif

TEST_F(OsFileTest, DirectoryEntries) {
  fs::create_directory(dir_ / "Sub");
  std::ofstream(dir_ / "A.HDR") << "x";
  EXPECT_TRUE(host().entryExists(path("A.HDR")));
  EXPECT_TRUE(host().entryExists(path("Sub")));
  EXPECT_FALSE(host().entryExists(path("B.HDR")));
}

}  // namespace
}  // namespace postsift::platform::os
