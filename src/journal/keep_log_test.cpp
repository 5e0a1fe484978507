// The lines of KEEP.LOG and the key a kept message is known by.
#include "journal/keep_log.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace postsift {
namespace {

DeletionEntry entry() {
  // The run carries no mark here; formatKeepLine adds it.
  DeletionEntry e;
  e.run = "2027-01-03 04:00:01.237 pid 4242";
  e.deletedAt = "2027-01-03 04:00:02";
  e.baseNumber = 2;
  e.baseName = "General";
  e.messageNumber = 17;
  e.from = "JOE SMITH";
  e.to = "ALL";
  e.subject = "Cheap CASINO night";
  e.why = "\"CASINO\" in Subject Field";
  e.boardPath = "C:\\BBS\\MSGS\\GENERAL.HDR";
  e.hostPath = "/srv/bbs/C:/BBS/MSGS/GENERAL.HDR";
  e.recordIndex = 16;
  e.check = 0x0123456789ABCDEFull;
  return e;
}

// Holds the edge values of a line: a tab inside a name, an empty name, a byte above 0x7F and the
// largest text size sixteen bits can hold.
KeptMessage kept() {
  KeptMessage m;
  m.baseFileName = "GENERAL";
  m.from = {"Joe Smith", "|12Joe\tSmith", "JOE"};
  m.to = {"All", "", "All\x81"};
  m.subject = "Cheap |09CASINO night";
  m.textSize = 65535;
  m.textCheck = 0xFEDCBA9876543210ull;
  return m;
}

TEST(KeepLog, ALineComesBackWholeAndIsMarked) {
  const std::string line = formatKeepLine(entry(), kept());
  ASSERT_TRUE(line.ends_with("\r\n"));
  // The parsers take a line without its line end, as the journal reader gives it.
  const std::string_view text(line.data(), line.size() - 2);
  EXPECT_TRUE(isKeepLine(text));
  const std::optional<KeepLine> back = parseKeepLine(text, nullptr);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->message, kept());
  DeletionEntry marked = entry();
  // Parsing leaves the mark on the run, so the entry that comes back differs from the one written
  // by just that.
  marked.run += " keep";
  EXPECT_EQ(back->entry, marked);
  // Its thirteen fields are DELETED.LOG's: a reader of that form counts it no line of its own.
  std::string problem;
  EXPECT_FALSE(parseDeletionLine(text, &problem));
  EXPECT_EQ(problem, "23 fields, not 13");
  EXPECT_FALSE(isKeepLine(formatDeletionLine(entry())));
}

TEST(KeepLog, LinesNotWrittenHereAreRefusedWithWhy) {
  const std::string good = formatKeepLine(entry(), kept());
  const std::string text = good.substr(0, good.size() - 2);
  std::vector<std::string> fields;
  // Cutting at each raw tab works because the tab inside the second From name is written as an
  // escape; left raw, it would make 24 fields of the 23.
  for (std::size_t at = 0;;) {
    const std::size_t tab = text.find('\t', at);
    fields.push_back(text.substr(at, tab == std::string::npos ? tab : tab - at));
    if (tab == std::string::npos) break;
    at = tab + 1;
  }
  ASSERT_EQ(fields.size(), 23u);
  // Fields count from 0: 0 to 12 are the deletion line's, 13 the base file, 14 to 19 the names, 20
  // the subject, 21 the text size and 22 the text check. The value for field 0 must not be empty,
  // since an empty `line` is what tells the first field, and the next one would lose its tab.
  const auto with = [&](std::size_t field, const std::string& value) {
    std::vector<std::string> changed = fields;
    changed[field] = value;
    std::string line;
    for (const std::string& f : changed) line += (line.empty() ? "" : "\t") + f;
    return line;
  };
  const struct {
    std::string line;
    std::string problem;
  } cases[] = {
      {text.substr(0, text.rfind('\t')), "22 fields, not 23"},
      {text + "\tmore", "24 fields, not 23"},
      {with(0, "2027-01-03 04:00:01.237 pid 4242"), "the run is not marked \" keep\""},
      {with(13, ""), "no base file"},
      {with(14, "bad\\q"), "the From 1 field has a bad escape"},
      {with(20, "\x01"), "the stored Subject field has a bad escape"},
      {with(21, "65536"), "the text size is not a number from 0 to 65535"},
      {with(21, "-1"), "the text size is not a number from 0 to 65535"},
      {with(21, ""), "the text size is not a number from 0 to 65535"},
      {with(22, "fnv1a64:0123"), "the text check is not fnv1a64: and 16 digits"},
      {with(12, "sha1:0123456789ABCDEF"), "the check is not fnv1a64: and 16 digits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string problem;
    EXPECT_FALSE(parseKeepLine(c.line, &problem));
    // The wording shows which parser refused: "the check" comes from the deletion line's parser
    // for field 12, "the text check" from this one for field 22.
    EXPECT_EQ(problem, c.problem);
  }
}

// The key tells every part a message is known by, in the base's file name's any letter case,
// and is the same from a header as from the line.
TEST(KeepLog, TheKeyTellsEachPartApart) {
  const KeptMessage base = kept();
  MessageHeader header;
  for (std::size_t i = 0; i < 3; ++i) {
    header.fromNames[i].assign(base.from[i]);
    header.toNames[i].assign(base.to[i]);
  }
  header.subject.assign(base.subject);
  header.textSize = base.textSize;
  // Covers two things at once: the base name in another letter case, and the header's overload
  // against the message's.
  EXPECT_EQ(keptKey("general", header), keptKey(base));
  EXPECT_EQ(baseKey("General"), baseKey("GENERAL"));
  EXPECT_NE(baseKey("GENERAL"), baseKey("GENERAL2"));
  // Each edit makes one message differ from the base. None touches textCheck, which the key leaves
  // out: messages that differ only there share a key.
  const std::vector<std::function<void(KeptMessage&)>> edits = {
      [](KeptMessage& m) { m.baseFileName = "LOCAL"; },
      [](KeptMessage& m) { m.from[0] += "!"; },
      [](KeptMessage& m) { m.from[2] = ""; },
      [](KeptMessage& m) { m.to[1] = "x"; },
      [](KeptMessage& m) { m.subject = "Cheap |09CASINO nighT"; },
      [](KeptMessage& m) { m.textSize = 65534; },
      // A part that runs into the next one is still another message.
      [](KeptMessage& m) {
        // The two names joined are the same 21 bytes as before, cut at 15 and 6 instead of 9 and
        // 12, so only the hashed lengths tell the messages apart.
        m.from[0] = "Joe Smith|12Joe";
        m.from[1] = "\tSmith";
      },
  };
  for (std::size_t i = 0; i < edits.size(); ++i) {
    KeptMessage m = base;
    edits[i](m);
    // The index names the failing edit, since a lambda has nothing to print.
    EXPECT_NE(keptKey(m), keptKey(base)) << i;
  }
}

}  // namespace
}  // namespace postsift
