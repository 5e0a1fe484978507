// The encoding of a configuration file: one written on a UTF-8 system has its lines stored in
// code page 437 as the board keeps names, converted whole before they are measured against
// their capacity; whether it is UTF-8 is decided once, for the whole file.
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

TEST_F(ConfigurationTextTest, Utf8LinesAreStoredInCodePage437AndMeasuredAfterwards) {
  writeFile("postsift.cfg",
            configText({"nowhere/", "from", "ask", "3", "J" + oe + "rg",
                        repeated(oe, 36),              // 72 bytes: 36 characters, the most
                        "J" + oe + "rg \xE2\x82\xAC",  // the euro sign has no form: bytes
                        "1", repeated("\xC3\xBC", 25), "1", "m" + oe + "bel" + repeated("x", 5)}));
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
                                          repeated("y", 23) + oe, "0", last}));
    run();
    EXPECT_EQ(scanSettings.userNames[0], "A\xC3\xB6");
    EXPECT_EQ(scanSettings.searchWords[0], repeated("Y", 23) + "\xC3\xB6");
  }
  // A UTF-8 character is one of its field's characters: 25 in 26 bytes fill a word.
  writeFile("postsift.cfg", configText({"nowhere/", "to", "auto", "1", "a" + oe, "1",
                                        repeated("y", 24) + oe, "0"}));
  run();
  EXPECT_EQ(scanSettings.userNames[0], "A\x94");
  EXPECT_EQ(scanSettings.searchWords[0], repeated("Y", 24) + "\x94");
}

#ifndef _WIN32
// Windows takes the bytes as code page 437 (platform/windows/os_file_test.cpp).
// A list line that code page 437 shows with box-drawing characters, where Windows' ANSI has its
// accented capitals (JÖRG MÜLLER saved from Notepad), is read as it is, and the run says once,
// naming the first such line, that the file looks saved in ANSI. A DOS editor's letters, a
// UTF-8 file and the board's own directory draw no word.
TEST_F(ConfigurationTextTest, AListLineThatLooksSavedInWindowsAnsiIsNamedOnce) {
  const std::string ansiName =
      "J\xD6"
      "RG M\xDC"
      "LLER";
  const std::string word =
      "postsift: postsift.cfg line 5: \"J\xE2\x95\x93RG M\xE2\x96\x84LLER\" has box-drawing "
      "characters where letters may be meant: the file looks saved in Windows' ANSI, which is "
      "read as code page 437. Save it as UTF-8.";
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> expected;  // the lines for standard error before RENEGADE.DAT's
  } cases[] = {
      {"a name in ANSI, a word and a skip line too",
       {"nowhere/", "both", "auto", "1", ansiName, "1",
        "\xC4"
        "PFEL",
        "1",
        "\xDC"
        "BER"},
       {word}},
      {"only a skip line",
       {"nowhere/", "both", "auto", "0", "0", "1",
        "\xDC"
        "BER"},
       {"postsift: postsift.cfg line 7: \"\xE2\x96\x84"
        "BER\" has box-drawing characters where "
        "letters may be meant: the file looks saved in Windows' ANSI, which is read as code page "
        "437. Save it as UTF-8."}},
      {"a DOS editor's name",
       {"nowhere/", "both", "auto", "1",
        "J\x94"
        "RG M\x81"
        "LLER",
        "0", "0"},
       {}},
      {"a UTF-8 name",
       {"nowhere/", "both", "auto", "1",
        "J\xC3\x96"
        "RG",
        "0", "0"},
       {}},
      {"the board's directory",
       {"n\xD6"
        "where/",
        "both", "auto", "1", "JOE", "0", "0"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("postsift.cfg", configText(c.lines));
    TranscriptCapture transcript;
    sink = &transcript;
    RunResult r = run();
    sink = nullptr;
    EXPECT_EQ(r.exitCode, 3);
    ASSERT_GE(r.diagnostics.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(r.diagnostics.begin(), r.diagnostics.end() - 2), c.expected);
    // The transcript has it too, after the reading line of the configuration.
    if (!c.expected.empty()) {
      EXPECT_NE(transcript.text.find("Reading POSTSIFT.CFG...\n" + c.expected[0].substr(10) + "\n"),
                std::string::npos)
          << transcript.text;
    }
  }
  // Read as it is: the name is stored as its bytes.
  writeFile("postsift.cfg", configText({"nowhere/", "both", "auto", "1", ansiName, "0", "0"}));
  run();
  EXPECT_EQ(scanSettings.userNames[0], ansiName);
}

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

// `utf8` saved as UTF-16 with its byte order mark, as Notepad's "Unicode" does, then `tail`
// as it is (a lone surrogate among it).
std::string utf16(std::string_view utf8, bool bigEndian, const std::vector<char16_t>& tail = {}) {
  std::vector<char16_t> units;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k)
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += static_cast<std::size_t>(length);
    if (c >= 0x10000) {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
  units.insert(units.end(), tail.begin(), tail.end());
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : units) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

TEST_F(ConfigurationTextTest, Utf16InEitherByteOrderIsReadAsUtf8Is) {
  // U+010D and U+011A hold the bytes of CR and Ctrl-Z in their UTF-16 forms; neither has a
  // code page 437 form, nor has the emoji (four bytes in UTF-16), so those keep UTF-8 bytes.
  const std::string cCaron = "\xC4\x8D", eCaron = "\xC4\x9A", grin = "\xF0\x9F\x98\x80";
#ifdef _WIN32
  const std::string folder = (dir / "board").string() + "\\";  // taken in code page 437
#else
  const std::string folder = (dir / ("j" + oe + "rg")).string() + "/";
#endif
  // The base the skip entry names, with no messages yet.
  writeBoard(folder, BoardPlan{.bases = {BasePlan{.name = "M\x94"
                                                          "bel",
                                                  .fileName = "M\x94"
                                                              "BEL",
                                                  .writeHeaders = false}}});
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
    writeFile("postsift.cfg",
              utf16(configText({folder, "both", "auto", "2", "J" + oe + "rg", cCaron + eCaron, "1",
                                grin + "x", "1", "m" + oe + "bel"}),
                    bigEndian));
    RunResult r = run();
    EXPECT_EQ(r.exitCode, 0) << ::testing::PrintToString(r.diagnostics);
    const ScanSettings& s = scanSettings;
    EXPECT_EQ(s.bbsDirectory, folder);
    ASSERT_EQ(s.userCount, 2);
    EXPECT_EQ(s.userNames[0], "J\x94RG");
    EXPECT_EQ(s.userNames[1], cCaron + eCaron);
    ASSERT_EQ(s.wordCount, 1);
    EXPECT_EQ(s.searchWords[0], grin + "X");
    ASSERT_EQ(s.skipCount, 1);
    EXPECT_EQ(s.skipBaseNames[0],
              "M\x94"
              "BEL");
  }
}

TEST_F(ConfigurationTextTest, Utf16WithHalfACharacterOrPastTheBoundIsRefused) {
  struct Case {
    const char* what;
    std::string text;
    std::string diagnostic;
  } cases[] = {
      {"a lone high surrogate on line 5",
       utf16(configText({"dir/", "both", "auto", "1"}), false, {0xD83D, u'x', u'\r', u'\n'}),
       "postsift: postsift.cfg line 5: half a UTF-16 character (a surrogate without its pair): "
       "the file is no UTF-16 text"},
      {"a lone low surrogate on line 2, big endian",
       utf16("dir/\r\n", true, {0xDC00, u'\r', u'\n'}),
       "postsift: postsift.cfg line 2: half a UTF-16 character (a surrogate without its pair): "
       "the file is no UTF-16 text"},
      // Its 600000 characters are 1.2 million bytes: the bound counts the file's own.
      {"past the bound",
       utf16(configText({"dir/", "both", "auto", "0", "0", "0"}), false,
             std::vector<char16_t>(600000, u' ')),
       "postsift: postsift.cfg: the file goes on past 1048576 bytes, more than any configuration "
       "holds (3 lines, then 3 counts, each followed by up to 255 entries)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("postsift.cfg", c.text);
    RunResult r = run();
    EXPECT_EQ(r.exitCode, 106);
    EXPECT_EQ(r.diagnostics, std::vector<std::string>{c.diagnostic});
  }
}

}  // namespace
}  // namespace postsift::testing
