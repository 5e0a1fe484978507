// The lines of DELETED.LOG: the one escape and its way back, and lines that are not understood.
#include "journal/deletion_log.h"

#include <gtest/gtest.h>

#include <vector>

namespace postsift {
namespace {

// Each case is checked in both directions, and then all byte values together, so that a byte the
// table leaves out is covered too.
TEST(DeletionLogEscape, FieldsCarryNoSeparatorOrControlAndComeBackWhole) {
  struct Case {
    std::string bytes;
    std::string escaped;
  } cases[] = {
      {"plain Name", "plain Name"},
      {"a\tb", "a\\tb"},
      {"cr\rlf\n", "cr\\rlf\\n"},
      {"C:\\BBS\\MSGS\\", "C:\\\\BBS\\\\MSGS\\\\"},
      {"\x1b[2J", "\\x1B[2J"},
      {std::string("nul\0z", 5), "nul\\x00z"},
      {"\x7f\x1a", "\\x7F\\x1A"},
      {"\x81"
       "ber \x9b",
       "\xC3\xBC"
       "ber \xC2\xA2"},      // code page 437 as UTF-8
      {"\\x41", "\\\\x41"},  // an escape's look-alike stays itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(escapeField(c.bytes), c.escaped);
    EXPECT_EQ(unescapeField(c.escaped), c.bytes);
  }
  // One string of the bytes 0 to 255 in order. Its escaped form may hold bytes from 128, as parts
  // of UTF-8 characters, but no control byte.
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  const std::string escaped = escapeField(every);
  for (char c : escaped) {
    const auto byte = static_cast<unsigned char>(c);
    // Shown as a number, since an unsigned char would be printed as a character.
    EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << int(byte);
  }
  EXPECT_EQ(unescapeField(escaped), every);
}

// Each text breaks a rule of its own kind: a backslash with nothing after it, an unknown letter, a
// missing or wrong hex digit, a bare control byte, or UTF-8 that is cut short or overlong (C0 AF).
// The last one, E2 82 AC, is sound UTF-8 for the euro sign, which code page 437 does not have.
TEST(DeletionLogEscape, WhatNoEscapeWritesIsRefused) {
  for (std::string_view text : {"\\", "a\\q", "\\x4", "\\xG1", "tab\tin", "cr\r", "\x1b", "\xC3",
                                "\xFF", "\xE2\x82", "\xC0\xAF", "\xE2\x82\xAC"}) {
    EXPECT_EQ(unescapeField(text), std::nullopt) << ::testing::PrintToString(text);
  }
}

// Several fields hold bytes that need an escape: a TAB, a CR, an ESC and a byte from 128. The
// subject ends in a backslash, so its escape stands right before the separator.
DeletionEntry sampleEntry() {
  DeletionEntry e;
  e.run = "2026-12-25 03:00:12 pid 4242";
  e.deletedAt = "2026-12-25 03:00:15";
  e.baseNumber = 2;
  e.baseName = "General\tChat";
  e.messageNumber = 17;
  e.from = "JOE\rSMITH";
  e.to = "ALL\x1b[31m";
  e.subject = "Buy \x9b now\\";
  e.why = "\"CASINO\" in Subject Field";
  e.boardPath = "C:\\RENEGADE\\MSGS\\GENERAL.hdr";
  e.hostPath = "/srv/bbs/C:/RENEGADE/MSGS/GENERAL.HDR";
  e.recordIndex = 16;
  e.check = 0x0123456789ABCDEFull;
  return e;
}

// The expected line is spelled out in full, because the way there and back alone would not notice
// a field order changed alike in both directions.
TEST(DeletionLine, FormatAndParseBack) {
  const DeletionEntry e = sampleEntry();
  const std::string line = formatDeletionLine(e);
  EXPECT_EQ(line,
            "2026-12-25 03:00:12 pid 4242\t2026-12-25 03:00:15\t2\tGeneral\\tChat\t17\t"
            "JOE\\rSMITH\tALL\\x1B[31m\tBuy \xC2\xA2 now\\\\\t\"CASINO\" in Subject Field\t"
            "C:\\\\RENEGADE\\\\MSGS\\\\GENERAL.hdr\t/srv/bbs/C:/RENEGADE/MSGS/GENERAL.HDR\t16\t"
            "fnv1a64:0123456789ABCDEF\r\n");
  std::string problem;
  // The CR LF comes off first; left on, it would count as part of the check field and make that
  // too long.
  const std::optional<DeletionEntry> back =
      parseDeletionLine(std::string_view(line).substr(0, line.size() - 2), &problem);
  ASSERT_TRUE(back) << problem;
  EXPECT_EQ(*back, e);
}

// Spoils one thing at a time in a good line and compares the exact problem text, so the order of
// the parser's tests matters as well.
TEST(DeletionLine, LinesNotUnderstood) {
  const std::string good = formatDeletionLine(sampleEntry());
  const std::string_view body = std::string_view(good).substr(0, good.size() - 2);
  // Field `index` (0-based) replaced by `value`.
  const auto with = [body](std::size_t index, std::string_view value) {
    // Copies the line and counts its TABs; the chosen field's own characters are dropped, and
    // `value` goes in before the TAB that ends it.
    std::string out;
    std::size_t field = 0;
    for (char c : body) {
      if (c == '\t') {
        if (field == index) out += value;
        ++field;
        out += c;
      } else if (field != index) {
        out += c;
      }
    }
    // The last field has no TAB after it, so a new value for field 12 is added only here.
    if (field == index) out += value;
    return out;
  };
  struct Case {
    std::string line;
    std::string problem;
  } cases[] = {
      {"", "1 fields, not 13"},
      {std::string(body) + "\textra", "14 fields, not 13"},
      {std::string(body.substr(0, body.rfind('\t'))), "12 fields, not 13"},
      {with(0, ""), "no run"},
      {with(10, ""), "no host file"},
      {with(7, "a\\q"), "the Subject field has a bad escape"},
      {with(2, "2x"), "the base number is not a number"},
      {with(4, "-1"), "the message number is not a number"},
      {with(11, ""), "the record index is not a number"},
      {with(11, "99999999999999999999999"), "the record index is not a number"},
      {with(12, "fnv1a64:0123"), "the check is not fnv1a64: and 16 digits"},
      {with(12, "sha1:0123456789ABCDEF"), "the check is not fnv1a64: and 16 digits"},
      {with(12, "fnv1a64:0123456789ABCDEG"), "the check is not fnv1a64: and 16 digits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string problem;
    EXPECT_EQ(parseDeletionLine(c.line, &problem), std::nullopt);
    EXPECT_EQ(problem, c.problem);
  }
  // Lower-case digits are taken in the check, and a null `problem` is allowed.
  EXPECT_TRUE(parseDeletionLine(with(12, "fnv1a64:0123456789abcdef"), nullptr));
}

TEST(DeletionLine, Timestamp) {
  EXPECT_EQ(timestampText(2026, 12, 25, 3, 0, 12), "2026-12-25 03:00:12");
  EXPECT_EQ(timestampText(1999, 3, 7, 23, 59, 5), "1999-03-07 23:59:05");
}

}  // namespace
}  // namespace postsift
