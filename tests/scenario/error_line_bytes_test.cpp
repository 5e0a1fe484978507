// Hostile bytes in every text that reaches standard error from outside: the configuration path,
// an unknown option, the directories of RENEGADE.DAT, a base's file name, a refused value of a
// configuration in either encoding, the host's words and places. Each line is valid UTF-8
// without a control; the board's text and a code page 437 configuration read as code page 437,
// host text as UTF-8.
#include <gtest/gtest.h>

#include "board_plan/board_plan.h"
#include "support/scenario.h"
#include "text/encoding.h"
#include "text/utf8.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;

struct Hostile {
  const char* what;
  std::string bytes;    // at most 8, the most a base's file name holds
  std::string asCp437;  // as the board's text or a code page 437 configuration shows
  std::string asHost;   // as a host path, an argument or the system's words show
};

// "\233" is the byte 0x9B.
const Hostile kHostile[] = {
    {"a title set", "\x1B]0;pwn\x07", "\\x1B]0;pwn\\x07", "\\x1B]0;pwn\\x07"},
    {"the screen cleared", "\x1B[2J", "\\x1B[2J", "\\x1B[2J"},
    {"an 8-bit CSI", "\2332J", "¢2J", "\\x9B2J"},
    {"a C1 control in UTF-8", "\xC2\2332J", "┬¢2J", "\\x9B2J"},
    {"bytes that are no UTF-8", "\xFF\xC3(", "\u00A0├(", "\\xFF\\xC3("},
    {"a code page 437 letter", "Gr\x81n", "Grün", "Gr\\x81n"},
    {"DEL", "a\x7Fz", "a\\x7Fz", "a\\x7Fz"},
};

// Nothing in `line` can act on a terminal: it is well-formed UTF-8 without a C0 or C1 control
// or DEL.
::testing::AssertionResult safeOnATerminal(const std::string& line) {
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t from = at;
    const std::optional<char32_t> c = nextUtf8Character(line, at);
    if (!c) return ::testing::AssertionFailure() << "no UTF-8 at " << from << ": " << line;
    if (*c < 0x20 || (*c >= 0x7F && *c <= 0x9F))
      return ::testing::AssertionFailure() << "a control at " << from << ": " << line;
  }
  return ::testing::AssertionSuccess();
}

class ErrorLineBytesTest : public ScenarioTest {
 protected:
  fs::path board() { return dir / "board"; }

  // One base whose one message matches the word "pills", and its configuration.
  void writeBoardWith(BoardPlan plan, const std::string& baseFile = "GENERAL") {
    plan.bases = {BasePlan{.name = "General",
                           .fileName = baseFile,
                           .messages = {message("Joe", "All", "hi", {"cheap pills"})}}};
    writeBoard(board(), plan);
    writeConfiguration(
        "postsift.cfg",
        {.boardDirectory = directoryOf(board()), .actionMode = "auto", .words = {"pills"}});
  }

  // The lines for standard error of a run with `arguments` that ends with `code`; each is safe.
  std::vector<std::string> linesOf(int code, std::vector<std::string> arguments = {},
                                   FileFault fault = {}) {
    RunResult r = run(std::move(arguments), std::move(fault));
    EXPECT_EQ(r.exitCode, code);
    for (const std::string& line : r.diagnostics) EXPECT_TRUE(safeOnATerminal(line));
    return r.diagnostics;
  }

  std::string here() { return fs::current_path().string(); }
};

TEST_F(ErrorLineBytesTest, TheCommandLineIsHostText) {
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.what);
    EXPECT_EQ(
        linesOf(2, {h.bytes + ".cfg"}),
        std::vector<std::string>{"postsift: cannot open " + h.asHost + ".cfg: no \"" + h.asHost +
                                 ".cfg\" in " + here() + " (No such file or directory)"});
    const std::vector<std::string> usage = linesOf(2, {"--" + h.bytes});
    ASSERT_EQ(usage.size(), 8u);  // the problem, the six forms of the command, where to look
    EXPECT_EQ(usage[0], "postsift: unknown option '--" + h.asHost + "'");
    EXPECT_EQ(linesOf(2, {"a.cfg", h.bytes})[0],
              "postsift: more than one configuration path: 'a.cfg' and '" + h.asHost + "'");
  }
}

TEST_F(ErrorLineBytesTest, TheDirectoriesOfTheSystemRecordAreTheBoardsText) {
  const std::string stored = directoryOf(board());
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.what);
    writeBoardWith({.storedDataDirectory = stored + h.bytes + "/"});
    EXPECT_EQ(linesOf(3),
              std::vector<std::string>{"postsift: cannot open " + stored + h.asCp437 +
                                       "/mbases.dat: no \"" + h.asHost + "\" in " +
                                       board().string() + " (No such file or directory)"});

    writeBoardWith({.storedMessageDirectory = stored + h.bytes + "/"});
    EXPECT_EQ(linesOf(10),
              std::vector<std::string>{"postsift: base #1 passed over: cannot open " + stored +
                                       h.asCp437 + "/GENERAL.hdr: no \"" + h.asHost + "\" in " +
                                       board().string() + " (No such file or directory)"});
  }
}

TEST_F(ErrorLineBytesTest, ABasesFileNameIsTheBoardsText) {
  const std::string msgs = directoryOf(board() / "msgs");
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.what);
    // A header file that is a directory: the base is passed over.
    writeBoardWith({}, h.bytes);
    fs::remove(board() / "msgs" / (h.bytes + ".hdr"));
    fs::create_directory(board() / "msgs" / (h.bytes + ".hdr"));
    EXPECT_EQ(linesOf(10), std::vector<std::string>{"postsift: base #1 passed over: cannot open " +
                                                    msgs + h.asCp437 + ".hdr: " + msgs + h.asHost +
                                                    ".hdr (Is a directory)"});
    fs::remove_all(board());

    // No text file: the run ends.
    writeBoardWith({}, h.bytes);
    fs::remove(board() / "msgs" / (h.bytes + ".dat"));
    EXPECT_EQ(linesOf(2),
              std::vector<std::string>{"postsift: cannot open " + msgs + h.asCp437 + ".dat: no \"" +
                                       h.asHost + ".dat\" in " + board().string() +
                                       "/msgs (No such file or directory)"});
    fs::remove_all(board());
  }
}

TEST_F(ErrorLineBytesTest, ARefusedValueReadsAsItsConfigurationWasWritten) {
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.what);
    // A lone code page 437 letter among the words: the file is no UTF-8.
    writeConfiguration("postsift.cfg", {.actionMode = h.bytes, .words = {"gr\x81n"}});
    const std::string problem = "\" is not an action mode (ASK or AUTO)";
    EXPECT_EQ(linesOf(106),
              std::vector<std::string>{"postsift: postsift.cfg line 3: \"" + h.asCp437 + problem});

    // The same in a file written in UTF-8, which only a value that is UTF-8 can stand in.
    if (!isWellFormedUtf8(h.bytes)) continue;
    writeConfiguration("postsift.cfg", {.actionMode = h.bytes, .words = {"grün"}});
    EXPECT_EQ(linesOf(106),
              std::vector<std::string>{"postsift: postsift.cfg line 3: \"" + h.asHost + problem});
  }
}

TEST_F(ErrorLineBytesTest, ALongValueIsCutBetweenCharacters) {
  // 39 letters, then characters of two bytes: the cut after 40 characters keeps the first one
  // whole in UTF-8, and its first byte in code page 437.
  const std::string value = std::string(39, 'a') + "üüü";
  const std::string problem = "...\" is not a field mode (TO, FROM or BOTH)";
  writeConfiguration("postsift.cfg", {.fieldMode = value});
  EXPECT_EQ(linesOf(106), std::vector<std::string>{"postsift: postsift.cfg line 2: \"" +
                                                   std::string(39, 'a') + "ü" + problem});
  writeConfiguration("postsift.cfg", {.fieldMode = value, .words = {"\x81"}});
  EXPECT_EQ(linesOf(106), std::vector<std::string>{"postsift: postsift.cfg line 2: \"" +
                                                   std::string(39, 'a') + "├" + problem});
}

TEST_F(ErrorLineBytesTest, TheHostsWordsAndPlacesAreHostText) {
  writeBoardWith({});
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.what);
    // The system's reason for a failed open of the configuration.
    EXPECT_EQ(linesOf(5, {}, {.operation = 1, .cause = 5, .reason = "denied: " + h.bytes}),
              std::vector<std::string>{"postsift: cannot open postsift.cfg: " + here() +
                                       "/postsift.cfg (denied: " + h.asHost + ")"});
    // The current directory, as the host tells it.
    const fs::path own = dir / h.bytes;
    fs::create_directory(own);
    fs::current_path(own);
    EXPECT_EQ(linesOf(2), std::vector<std::string>{"postsift: cannot open postsift.cfg: no "
                                                   "\"postsift.cfg\" in " +
                                                   dir.string() + "/" + h.asHost +
                                                   " (No such file or directory)"});
    fs::current_path(dir);
  }
}

}  // namespace
}  // namespace postsift::testing
