/*
 * Feeds byte strings to a KeyDecoder and compares the keys that come out. The table test goes
 * through decode(), which plays a whole input, silences included, on a fresh decoder, so no state
 * passes from one row to the next. The last test drives the decoder by hand to see when it reports
 * an open sequence.
 */
#include "platform/console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/keys.h"

namespace postsift::platform {
namespace {

// Input as it arrives: bytes, with '|' standing for the quiet time passing.
std::vector<int> decode(std::string_view input) {
  KeyDecoder decoder;
  std::vector<int> keys;
  // Drained after each step, so the keys stand in the order they were completed. What the decoder
  // still holds at the end of the input is not flushed: a lone ESC without '|' gives an empty
  // list.
  auto collect = [&] {
    while (auto key = decoder.next()) keys.push_back(*key);
  };
  for (char c : input) {
    // So no row can feed a real '|' as a key.
    if (c == '|') {
      decoder.timeout();
    } else {
      decoder.feed(static_cast<std::uint8_t>(c));
    }
    collect();
  }
  return keys;
}

constexpr int kOther = kOtherKey;
constexpr int kEsc = 27;

TEST(KeyDecoderTest, Table) {
  const struct {
    const char* name;
    // A std::string, since the row of control keys holds a NUL byte: it passes its length, 4,
    // where a bare literal would end early.
    std::string input;
    std::vector<int> keys;
  } cases[] = {
      {"plain keys", "yN\r ", {'y', 'N', 13, ' '}},
      {"control keys", std::string("\x01\x08\x7f\x00", 4), {1, 8, 127, 0}},
      {"lone ESC once the quiet time passed", "\x1b|", {kEsc}},
      {"ESC alone is held until then", "\x1b", {}},
      {"two ESC presses", "\x1b\x1b|", {kEsc, kEsc}},
      {"arrow key", "\x1b[A", {kOther}},
      {"arrow key with modifiers", "\x1b[1;5C", {kOther}},
      {"application-mode arrow", "\x1bOA", {kOther}},
      {"F1 from SS3", "\x1bOP", {kOther}},
      {"F5 and Y", "\x1b[15~y", {kOther, 'y'}},
      {"Delete key", "\x1b[3~", {kOther}},
      {"Alt with a letter", "\x1by", {kOther}},
      {"Alt with Enter", "\x1b\r", {kOther}},
      {"Alt-[ then silence", "\x1b[|", {kOther}},
      {"Alt-O then silence", "\x1bO|", {kOther}},
      {"sequence cut short by a new ESC", "\x1b[1\x1b|", {kOther, kEsc}},
      {"sequence cut short by a plain key", "\x1b[1\ry", {kOther, 13, 'y'}},
      {"a paste is one key", "\x1b[200~yes\x1b[Ay\x1b[201~Y", {kOther, 'Y'}},
      {"OSC reply up to BEL", "\x1b]11;rgb:0/0/0\x07y", {kOther, 'y'}},
      {"DCS reply up to ST", "\x1bP1$r0m\x1b\\y", {kOther, 'y'}},
      {"two-byte UTF-8 character", "\xc3\xa9", {kOther}},
      {"three-byte UTF-8 character",
       "\xe2\x82\xac"
       "y",
       {kOther, 'y'}},
      {"four-byte UTF-8 character", "\xf0\x9f\x98\x80", {kOther}},
      {"Alt with a UTF-8 character", "\x1b\xc3\xa9y", {kOther, 'y'}},
      {"UTF-8 character broken off by a key", "\xe2\x82y", {kOther, 'y'}},
      {"UTF-8 character broken off by silence", "\xe2|", {kOther}},
      {"a byte that is no UTF-8", "\xff\x80y", {255, 128, 'y'}},
      {"the quiet time with nothing held", "|y|", {'y'}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode(c.input), c.keys) << c.name;
  }
}

TEST(KeyDecoderTest, PendingWhileASequenceIsOpen) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.pending());
  decoder.feed(0x1b);
  EXPECT_TRUE(decoder.pending());
  decoder.feed('[');
  EXPECT_TRUE(decoder.pending());
  decoder.feed('B');
  // The final byte closes the sequence, so nothing is pending although its key has not been
  // fetched yet: pending() tells of unfinished input, not of keys that wait.
  EXPECT_FALSE(decoder.pending());
  EXPECT_EQ(decoder.next(), kOtherKey);
  EXPECT_EQ(decoder.next(), std::nullopt);
}

}  // namespace
}  // namespace postsift::platform
