// Every byte value a board or a configuration can hold, shown by the real binary on a
// pseudo-terminal: each byte reaches the terminal as its code page 437 glyph, and the stream
// holds no control sequence but the renderer's own cursor moves, erasures and colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "board_plan/board_plan.h"
#include "terminal/pty_run.h"
#include "terminal/pty_test.h"
#include "text/cp437.h"
#include "text/normalize.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kSlices = 8;
const std::string kWord = "ZQX";

// Bytes 32k to 32k + 31.
std::string slice(int k) {
  std::string bytes;
  for (int i = 0; i < 32; ++i) bytes += static_cast<char>(32 * k + i);
  return bytes;
}

// What a console row of these bytes shows, as a terminal emulator reads it back.
std::string glyphs(std::string_view bytes) {
  std::string text;
  for (char c : bytes) text += cp437Glyph(static_cast<std::uint8_t>(c));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A problem with the bytes sent to the terminal, or "" when there is none: every ESC starts a
// CSI of digits and semicolons ending in one of the renderer's finals, the only other controls
// are CR and BS, and the rest is valid UTF-8 with no C1 control and no DEL.
std::string streamProblem(const std::string& out) {
  static const std::regex csi("^\x1b\\[[0-9;]*[ABCDGHJKdm]");
  for (std::size_t i = 0; i < out.size();) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c == 0x1b) {
      std::smatch m;
      const std::string rest = out.substr(i, 24);
      if (!std::regex_search(rest, m, csi))
        return "foreign escape sequence at " + std::to_string(i);
      i += static_cast<std::size_t>(m.length(0));
    } else if (c < 0x20 || c == 0x7f) {
      if (c != '\r' && c != '\b')
        return "control byte " + std::to_string(c) + " at " + std::to_string(i);
      ++i;
    } else if (c < 0x80) {
      ++i;
    } else {
      const int length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 0;
      if (length == 0 || i + length > out.size()) return "broken UTF-8 at " + std::to_string(i);
      char32_t point = c & (0x7f >> length);
      for (int k = 1; k < length; ++k)
        point = (point << 6) | (static_cast<unsigned char>(out[i + k]) & 0x3f);
      if (point >= 0x80 && point <= 0x9f) return "C1 control at " + std::to_string(i);
      i += static_cast<std::size_t>(length);
    }
  }
  return "";
}

class HostileStreamTest : public PtyTest {};

TEST_F(HostileStreamTest, EveryByteShowsAsItsGlyphAndNoneActsOnTheTerminal) {
  // One base per slice of 32 byte values: the slice is the base's name, the names, the subject
  // and the matched line of its one message.
  BoardPlan plan;
  for (int k = 0; k < kSlices; ++k) {
    std::string reversed = slice(k);
    std::reverse(reversed.begin(), reversed.end());
    MessagePlan m = message(slice(k), "", slice(k), {slice(k) + kWord});
    m.to = {reversed, reversed, reversed};
    plan.bases.push_back(
        BasePlan{.name = slice(k), .fileName = "B" + std::to_string(k), .messages = {m}});
  }
  writeBoard(dir / "board", plan);
  // The configuration's own name holds every byte above 127, 129 bytes in all.
  std::string name = "c";
  for (int b = 128; b < 256; ++b) name += static_cast<char>(b);
  writeConfiguration(dir / name, {.boardDirectory = directoryOf(dir / "board"),
                                  .fieldMode = "BOTH",
                                  .actionMode = "ASK",
                                  .words = {kWord}});

  PtyOptions options;
  options.arguments = {name};
  PtyRun run(dir, options);
  const EmulatedTerminal& t = run.terminal();
  for (int k = 0; k < kSlices; ++k) {
    const std::string found = "Delete Message #1 (Y/N) ?";
    const std::string searching =
        "Searching #" + std::to_string(k + 1) + " " + glyphs(stripColorCodes(slice(k)).view());
    ASSERT_TRUE(run.waitUntil([&] {
      return t.rowText(17) == found && t.rowText(7).starts_with(searching);
    })) << k
        << "\n"
        << t.rowText(7) << "\n"
        << t.rowText(17) << run.errors();
    std::string reversed = slice(k);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(t.rowText(10), glyphs("To     : " + upcaseText(stripColorCodes(reversed)).str()))
        << k;
    EXPECT_EQ(t.rowText(11), glyphs("From   : " + upcaseText(stripColorCodes(slice(k))).str()))
        << k;
    EXPECT_EQ(t.rowText(12), glyphs("Subject: " + stripColorCodes(slice(k)).str())) << k;
    // The shown line: the word written over it stands on the same letters, where it is shown.
    EXPECT_EQ(t.rowText(15), glyphs(stripColorCodes(slice(k) + kWord).str())) << k;
    run.send("n");
  }
  ASSERT_EQ(run.finish(), 0) << run.errors();
  EXPECT_EQ(t.rowText(12), "Search for UNWANTED Messages is Complete...");
  // The frames, then below them the line of totals, plain and ended for the shell's prompt.
  const std::string& out = run.output();
  const std::size_t last = out.rfind("\x1b[0m");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(streamProblem(out.substr(0, last + 4)), "");
  EXPECT_TRUE(std::regex_match(out.substr(last + 4), std::regex("Totals: [ -~]*\r+\n")))
      << out.substr(last + 4);
  EXPECT_EQ(t.scrolledLines(), 0);
}

}  // namespace
}  // namespace postsift::testing
