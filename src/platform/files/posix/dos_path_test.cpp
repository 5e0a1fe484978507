// DOS and Windows paths found on a real directory tree, through the resolver and through the
// file layer that opens them.
#include "platform/files/posix/dos_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/files.h"

namespace postsift::platform::posix {
namespace {

namespace fs = std::filesystem;

TEST(HostSeparators, BackslashesAndDrivePrefixes) {
  struct Case {
    std::string_view dos, host;
  } cases[] = {
      {"C:\\RENEGADE\\MSGS\\", "C:/RENEGADE/MSGS/"},
      {"c:\\x", "c:/x"},
      {"C:renegade.dat", "C:/renegade.dat"},  // the current directory of C: is its root
      {"C:", "C:"},
      {"\\BBS\\", "/BBS/"},
      {"data\\mbases.dat", "data/mbases.dat"},
      {"/srv/bbs/renegade.dat", "/srv/bbs/renegade.dat"},
      {"1:\\x", "1:/x"},  // not a drive: only the backslash changes
      {"ab:c", "ab:c"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(hostSeparators(c.dos), c.host) << c.dos;
}

// A temporary current directory holding a board kept for DOS, reached through "C:".
class DosTree : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "postsift-path-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::current_path(root_);
    for (const char* file : {"drive/RENEGADE/RENEGADE.DAT", "drive/RENEGADE/DATA/MBASES.DAT",
                             "drive/RENEGADE/MSGS/GENERAL.HDR", "same/Log.txt", "same/LOG.TXT",
                             "same/exact.txt", "same/EXACT.TXT", "Twin/a.txt", "TWIN/a.txt",
                             "high/\xC3\xBC"
                             "ber"}) {
      fs::create_directories(fs::path(file).parent_path());
      std::ofstream(file) << file;
    }
    fs::create_directory_symlink(root_ / "drive", "C:");
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(root_);
  }
  static std::string contents(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path root_;

 private:
  fs::path previous_;
};

TEST_F(DosTree, ResolvesEveryComponentWithoutRegardToCase) {
  struct Case {
    std::string dos;
    std::string host;  // "" when the status is not 0
    IoStatus status = dosError::kNone;
  } cases[] = {
      // Found as written: unchanged.
      {"drive/RENEGADE/RENEGADE.DAT", "drive/RENEGADE/RENEGADE.DAT"},
      {"C:\\RENEGADE\\MSGS\\", "C:/RENEGADE/MSGS/"},
      // Every component, the drive and the file name included.
      {"C:\\RENEGADE\\renegade.dat", "C:/RENEGADE/RENEGADE.DAT"},
      {"c:\\renegade\\data\\mbases.dat", "C:/RENEGADE/DATA/MBASES.DAT"},
      {"C:\\RENEGADE\\MSGS\\GENERAL.hdr", "C:/RENEGADE/MSGS/GENERAL.HDR"},
      {"C:Renegade\\Renegade.Dat", "C:/RENEGADE/RENEGADE.DAT"},
      {"./drive/./renegade/../Renegade//renegade.dat",
       "./drive/./RENEGADE/../RENEGADE//RENEGADE.DAT"},
      // Not there in any case: kept as written from there on, so a new file gets its name.
      {"C:\\RENEGADE\\MSGS\\new.log", "C:/RENEGADE/MSGS/new.log"},
      {"c:\\renegade\\nowhere\\data\\x", "C:/RENEGADE/nowhere/data/x"},
      // Only ASCII letters fold.
      {"high/\xC3\x9C"
       "BER",
       "high/\xC3\x9C"
       "BER"},
      {"high/\xC3\xBC"
       "BER",
       "high/\xC3\xBC"
       "ber"},
      // An exact entry wins over its case twins.
      {"same/exact.txt", "same/exact.txt"},
      {"SAME/EXACT.TXT", "same/EXACT.TXT"},
      // Twins that both differ from the name: no guess.
      {"same/log.txt", "", dosError::kFileNotFound},
      {"same/Exact.txt", "", dosError::kFileNotFound},
      {"twin/a.txt", "", dosError::kPathNotFound},
      {"twin\\", "", dosError::kPathNotFound},
      {"twin", "", dosError::kFileNotFound},
  };
  for (const Case& c : cases) {
    ResolvedPath resolved = resolveDosPath(c.dos);
    EXPECT_EQ(resolved.status, c.status) << c.dos;
    if (c.status == dosError::kNone) {
      EXPECT_EQ(resolved.path, c.host) << c.dos;
    }
  }
  // Absolute paths are resolved below the root the same way.
  EXPECT_EQ(resolveDosPath(root_.string() + "\\DRIVE\\renegade\\renegade.dat").path,
            (root_ / "drive/RENEGADE/RENEGADE.DAT").string());
}

TEST_F(DosTree, DescribesWhereOnTheHostAPathIsOrWhereFindingItStopped) {
  const std::string root = fs::current_path().string();
  fs::create_directory_symlink(root + "/unplugged", "E:");
  struct Case {
    std::string dos, place;  // "@" stands for the current directory
  } cases[] = {
      {"c:\\renegade\\data\\mbases.dat", "@/C:/RENEGADE/DATA/MBASES.DAT"},
      {"C:\\RENEGADE\\MSGS\\MISSING.HDR", "no \"MISSING.HDR\" in @/C:/RENEGADE/MSGS"},
      {"c:\\renegade\\nowhere\\data\\x", "no \"nowhere\" in @/C:/RENEGADE"},
      {"D:\\RENEGADE\\RENEGADE.DAT", "no \"D:\" in @"},
      {"E:\\RENEGADE\\RENEGADE.DAT",
       "no \"RENEGADE\" in @/E:, a link to @/unplugged that leads nowhere"},
      {"same\\exact.txt\\x", "no \"x\" in @/same/exact.txt, which is not a directory"},
      {"same\\log.txt",
       "\"log.txt\" matches more than one entry of @/same: \"LOG.TXT\", \"Log.txt\""},
      {"twin\\a.txt", "\"twin\" matches more than one entry of @: \"TWIN\", \"Twin\""},
      {root + "/gone/x", "no \"gone\" in @"},
      {"/", "/"},
  };
  for (const Case& c : cases) {
    std::string place = c.place;
    for (std::size_t at = place.find('@'); at != std::string::npos; at = place.find('@'))
      place.replace(at, 1, root);
    EXPECT_EQ(describeHostPlace(resolveDosPath(c.dos)), place) << c.dos;
  }
}

TEST_F(DosTree, FileLayerOpensAndTestsResolvedPaths) {
  struct Case {
    std::string path;
    IoStatus status;
  } cases[] = {
      {"C:\\RENEGADE\\renegade.dat", dosError::kNone},
      {"c:\\renegade\\msgs\\general.hdr", dosError::kNone},
      {"C:\\RENEGADE\\MSGS\\MISSING.HDR", dosError::kFileNotFound},
      {"C:\\RENEGADE\\NOWHERE\\MBASES.DAT", dosError::kPathNotFound},
      {"D:\\RENEGADE\\RENEGADE.DAT", dosError::kPathNotFound},  // a drive nobody linked
      {"same\\log.txt", dosError::kFileNotFound},
      {"twin\\a.txt", dosError::kPathNotFound},
      {"C:\\RENEGADE\\DATA", dosError::kAccessDenied},  // a directory, as before
  };
  for (const Case& c : cases) {
    DataFile data;
    EXPECT_EQ(data.open(c.path, 1), c.status) << c.path;
    TextFile text;
    EXPECT_EQ(text.openRead(c.path), c.status) << c.path;
    EXPECT_EQ(text.openAppend(c.path), c.status) << c.path;
    EXPECT_EQ(fileExists(c.path), c.status == dosError::kNone || c.path.ends_with("DATA"))
        << c.path;
  }
  DataFile data;
  ASSERT_EQ(data.open("c:\\renegade\\data\\mbases.dat", 1), dosError::kNone);
  char first[5] = {};
  ASSERT_EQ(data.read(first, 4), dosError::kNone);
  EXPECT_STREQ(first, "driv");
  EXPECT_EQ(data.close(), dosError::kNone);
}

TEST_F(DosTree, CreateWritesTheMatchingEntryOrTheNameAsWritten) {
  TextFile log;
  // An entry that matches is the file created over, as DOS would.
  ASSERT_EQ(log.create("C:\\renegade\\renegade.dat"), dosError::kNone);
  ASSERT_EQ(log.writeLine("new"), dosError::kNone);
  ASSERT_EQ(log.close(), dosError::kNone);
  EXPECT_EQ(contents("drive/RENEGADE/RENEGADE.DAT"), "new\r\n");
  // No entry: the name as written, in the resolved directory.
  ASSERT_EQ(log.create("c:\\renegade\\msgs\\Errors.Log"), dosError::kNone);
  ASSERT_EQ(log.close(), dosError::kNone);
  EXPECT_TRUE(fs::exists("drive/RENEGADE/MSGS/Errors.Log"));
  EXPECT_TRUE(fileExists("C:\\RENEGADE\\MSGS\\ERRORS.LOG"));
  // Twins: nothing is created or emptied.
  EXPECT_EQ(log.create("same/log.txt"), dosError::kFileNotFound);
  EXPECT_EQ(log.create("twin/new.txt"), dosError::kPathNotFound);
  EXPECT_EQ(contents("same/LOG.TXT"), "same/LOG.TXT");
  EXPECT_EQ(std::distance(fs::directory_iterator("same"), fs::directory_iterator()), 4);
}

TEST_F(DosTree, LongPathsAreUsedWholeUpToWhatTheHostTakes) {
  // Far past the 79 characters DOS would take, through real directories found without regard
  // to case.
  const std::string deep(70, 'd');
  fs::create_directories("drive/RENEGADE/" + deep + "/" + deep);
  std::ofstream("drive/RENEGADE/" + deep + "/" + deep + "/GENERAL.HDR") << "hdr";
  const std::string path = "c:\\renegade\\" + deep + "\\" + deep + "\\general.hdr";
  ASSERT_GT(path.size(), 150u);
  DataFile data;
  EXPECT_EQ(data.open(path, 1), dosError::kNone);
  EXPECT_TRUE(fileExists(path));
  // Nothing after the 79th character is dropped: more behind the name is another file.
  EXPECT_EQ(data.open(path + "XYZ", 1), dosError::kFileNotFound);
  EXPECT_FALSE(fileExists(path + "XYZ"));
  // A name longer than the host takes fails as the host says.
  EXPECT_EQ(data.open("c:\\renegade\\" + std::string(300, 'n'), 1), dosError::kPathNotFound);
}

}  // namespace
}  // namespace postsift::platform::posix
