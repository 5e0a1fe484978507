// The encoding of a configuration file: one written on a UTF-8 system has its lines stored in
// code page 437 as the board keeps names, converted whole before they are cut to their
// capacity; whether it is UTF-8 is decided once, for the whole file.
#include <gtest/gtest.h>

#include "board_plan/board_plan.h"
#include "run/configuration.h"
#include "support/scenario.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;

std::string repeated(std::string_view text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

const std::string oe = "\xC3\xB6";  // ö in UTF-8; 0x94 in code page 437

class ConfigurationTextTest : public ScenarioTest {};

TEST_F(ConfigurationTextTest, Utf8LinesAreStoredInCodePage437AndCutAfterwards) {
  writeFile("postsift.cfg",
            configText({"nowhere/", "from", "ask", "3", "J" + oe + "rg",
                        repeated(oe, 36),              // 72 bytes: 36 characters, the most
                        "J" + oe + "rg \xE2\x82\xAC",  // the euro sign has no form: bytes
                        "1", repeated("\xC3\xBC", 30), "1", "m" + oe + "bel" + repeated("x", 10)}));
  run();
  const ScanSettings& s = scanSettings;
  ASSERT_EQ(s.userCount, 3);
  EXPECT_EQ(s.userNames[0], "J\x94RG");  // upper-casing stays ASCII-only
  EXPECT_EQ(s.userNames[1], std::string(36, '\x94'));
  EXPECT_EQ(s.userNames[2], "J\xC3\xB6RG \xE2\x82\xAC");
  ASSERT_EQ(s.wordCount, 1);
  EXPECT_EQ(s.searchWords[0], std::string(25, '\x81'));
  ASSERT_EQ(s.skipCount, 1);
  EXPECT_EQ(s.skipBaseNames[0],
            "M\x94"
            "BELXXXXX");
}

TEST_F(ConfigurationTextTest, OneByteThatIsNoUtf8AnywhereKeepsEveryLineAsItsBytes) {
  // Code page 437 text that happens to hold a valid UTF-8 pair ("├╢" is C3 B6) keeps it, as it
  // keeps a lone 0x94, even when the only such byte stands past every capacity, on the line
  // after the last one named.
  for (const std::string& last : {std::string("J\x94rg"), repeated("x", 30) + "\x94"}) {
    SCOPED_TRACE(last);
    writeFile("postsift.cfg", configText({"nowhere/", "to", "auto", "1", "a" + oe, "1",
                                          repeated("y", 25) + oe, "0", last}));
    run();
    EXPECT_EQ(scanSettings.userNames[0], "A\xC3\xB6");
    EXPECT_EQ(scanSettings.searchWords[0], repeated("Y", 25));
  }
  // A UTF-8 character past a capacity counts for the file, and the cut takes whole ones.
  writeFile("postsift.cfg", configText({"nowhere/", "to", "auto", "1", "a" + oe, "1",
                                        repeated("y", 24) + oe + oe, "0"}));
  run();
  EXPECT_EQ(scanSettings.userNames[0], "A\x94");
  EXPECT_EQ(scanSettings.searchWords[0], repeated("Y", 24) + "\x94");
}

#ifndef _WIN32
// Windows takes the bytes as code page 437 (platform/windows/os_file_test.cpp).
TEST_F(ConfigurationTextTest, BoardDirectoryIsAHostPathKeptAsItsBytes) {
  // A folder named in UTF-8 on this host is found as written.
  const std::string folder = (dir / "j\xC3\xB6rg").string() + "/";
  writeBoard(folder, BoardPlan{});
  writeFile("postsift.cfg", configText({folder, "both", "auto", "0", "0", "0"}));
  RunResult r = run();
  EXPECT_EQ(scanSettings.bbsDirectory, folder);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(fs::exists("ERRORS.LOG"));
}
#endif

TEST_F(ConfigurationTextTest, AByteOrderMarkIsSkippedOnlyAtTheStart) {
  writeFile("postsift.cfg", "\xEF\xBB\xBF" + configText({"dir/", "both", "auto", "1",
                                                         "\xEF\xBB\xBF" + oe, "0", "0"}));
  run();
  EXPECT_EQ(scanSettings.bbsDirectory, "dir/");
  // Anywhere else it is a character: here one without a code page 437 form, so the line
  // keeps its bytes.
  EXPECT_EQ(scanSettings.userNames[0], "\xEF\xBB\xBF\xC3\xB6");
}

}  // namespace
}  // namespace postsift::testing
