// The real binary ended by a file failure: the line that names it reaches standard error once
// the screen is finished, and on a shared terminal it stands below the finished screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "terminal/pty_run.h"
#include "terminal/pty_test.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;

class FailureLineTerminalTest : public PtyTest {};

TEST_F(FailureLineTerminalTest, AMissingConfigurationIsNamedOnStandardErrorAfterTheScreen) {
  const std::string line = "postsift: cannot open postsift.cfg: no \"postsift.cfg\" in " +
                           fs::canonical(dir).string() + " (No such file or directory)";
  {
    PtyRun run(dir, {});
    ASSERT_EQ(run.finish(), 2) << run.errors();
    EXPECT_EQ(run.errors(), line + "\n");
    EXPECT_EQ(run.terminal().rowText(8), "Run-Time ERROR 2 Has Occurred");
    EXPECT_EQ(run.output().find("postsift:"), std::string::npos) << "nothing of it on the screen";
  }
  fs::remove(dir / "ERRORS.LOG");

  // On one terminal for both, the line starts where the finished screen left the cursor, below
  // the error entry, and nothing is drawn over it afterwards.
  PtyOptions shared;
  shared.errorsToTerminal = true;
  PtyRun run(dir, shared);
  ASSERT_EQ(run.finish(), 2);
  const EmulatedTerminal& t = run.terminal();
  EXPECT_EQ(t.rowText(8), "Run-Time ERROR 2 Has Occurred");
  EXPECT_EQ(t.rowText(9), "DOS ERROR :File Not Found");
  EXPECT_EQ(t.rowText(10), "Address of error:");
  int row = 13;
  for (std::size_t at = 0; at < line.size(); at += 80, ++row) {
    std::string part = line.substr(at, 80);
    part.erase(part.find_last_not_of(' ') + 1);
    EXPECT_EQ(t.rowText(row), part) << row;
  }
  EXPECT_EQ(t.cursorRow(), row);
  EXPECT_EQ(t.cursorColumn(), 1);
  EXPECT_EQ(run.errors(), "");
}

TEST_F(FailureLineTerminalTest, BytesOfAPathThatWouldActOnTheTerminalReachItEscaped) {
  PtyOptions options;
  options.arguments = {"\x1B[2J\x1B]0;pwn\x07\x9B\xC3.cfg"};
  PtyRun run(dir, options);
  ASSERT_EQ(run.finish(), 2);
  const std::string escaped = "\\x1B[2J\\x1B]0;pwn\\x07\\x9B\\xC3.cfg";
  EXPECT_EQ(run.errors(), "postsift: cannot open " + escaped + ": no \"" + escaped + "\" in " +
                              fs::canonical(dir).string() + " (No such file or directory)\n");
}

}  // namespace
}  // namespace postsift::testing
