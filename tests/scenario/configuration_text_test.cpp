// A configuration written on a UTF-8 system: its lines are stored in code page 437 as the
// board keeps names, converted whole before they are cut to their capacity.
#include <gtest/gtest.h>

#include "run/configuration.h"
#include "support/board_builder.h"
#include "support/scenario.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;

std::string repeated(std::string_view text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

class ConfigurationTextTest : public ScenarioTest {};

TEST_F(ConfigurationTextTest, Utf8LinesAreStoredInCodePage437AndCutAfterwards) {
  const std::string oe = "\xC3\xB6";  // ö in UTF-8; 0x94 in code page 437
  writeFile("postsift.cfg",
            configText({"nowhere/", "fr\xC3\xB6m", "ask", "3", "J" + oe + "rg",
                        repeated(oe, 60),              // 120 bytes: 60 characters
                        "J" + oe + "rg \xE2\x82\xAC",  // the euro sign has no form: bytes
                        "2", repeated("\xC3\xBC", 30), "J\x94rg",  // code page 437 already
                        "1", "m" + oe + "bel" + repeated("x", 10)}));
  run();
  const ScanSettings& s = scanSettings;
  EXPECT_EQ(s.fieldMode, "FR\x94M");
  ASSERT_EQ(s.userCount, 3);
  EXPECT_EQ(s.userNames[0], "J\x94RG");  // upper-casing stays ASCII-only
  EXPECT_EQ(s.userNames[1], std::string(50, '\x94'));
  EXPECT_EQ(s.userNames[2], "J\xC3\xB6RG \xE2\x82\xAC");
  ASSERT_EQ(s.wordCount, 2);
  EXPECT_EQ(s.searchWords[0], std::string(25, '\x81'));
  EXPECT_EQ(s.searchWords[1], "J\x94RG");
  ASSERT_EQ(s.skipCount, 1);
  EXPECT_EQ(s.skipBaseNames[0],
            "M\x94"
            "BELXXXXX");
}

#ifndef _WIN32
// Windows takes the bytes as code page 437 (platform/windows/os_file_test.cpp).
TEST_F(ConfigurationTextTest, BoardDirectoryIsAHostPathKeptAsItsBytes) {
  // A folder named in UTF-8 on this host is found as written.
  const std::string folder = (dir / "j\xC3\xB6rg").string() + "/";
  writeBoard(folder, BoardSpec{});
  writeFile("postsift.cfg", configText({folder, "both", "auto", "0", "0", "0"}));
  RunResult r = run();
  EXPECT_EQ(scanSettings.bbsDirectory, folder);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(fs::exists("ERRORS.LOG"));
}
#endif

}  // namespace
}  // namespace postsift::testing
