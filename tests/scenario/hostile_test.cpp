// Board texts written by strangers: every byte value in every text the scan shows or compares,
// colour codes cut off at the end, length bytes that claim too much, text pointers and sizes
// outside the file. Each gives its stated outcome or a clear run-time error; the screen cells
// hold the bytes as stored.
#include <gtest/gtest.h>

#include <algorithm>

#include "bbs/layout.h"
#include "board_plan/board_plan.h"
#include "support/error_log.h"
#include "support/scenario.h"
#include "text/normalize.h"

namespace postsift::testing {
namespace {

namespace fs = std::filesystem;
namespace h = layout::header;

// The key word of these boards: it stands at the start of a text line to make a report.
const std::string kWord = "ZQX";

std::string bytesOf(const platform::Screen& screen, int column, int row, std::size_t count) {
  std::string cells;
  for (std::size_t i = 0; i < count; ++i)
    cells += static_cast<char>(screen.cell(column + static_cast<int>(i), row).character);
  return cells;
}

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}
std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

// `count` bytes from `pool`, starting at `start` and wrapping round.
std::string slice(const std::string& pool, std::size_t start, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += pool[(start + i) % pool.size()];
  return out;
}

class HostileTest : public ScenarioTest {
 protected:
  fs::path board() { return dir / "board"; }
  fs::path msgs() { return board() / "msgs"; }

  void configure(std::vector<std::string> words, const std::string& actionMode = "auto") {
    writeConfiguration("postsift.cfg", {.boardDirectory = directoryOf(board()),
                                        .actionMode = actionMode,
                                        .words = std::move(words)});
  }

  std::vector<std::uint8_t> patched(const fs::path& path, std::size_t offset,
                                    std::vector<std::uint8_t> bytes) {
    auto file = readFile(path);
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<long>(offset));
    writeFile(path, file);
    return file;
  }
};

// Every byte value but the two colour-code marks, which have tests of their own.
std::string plainBytes() {
  std::string pool;
  for (int b = 0; b < 256; ++b)
    if (b != '|' && b != '^') pool += static_cast<char>(b);
  return pool;
}

TEST_F(HostileTest, EveryByteInNamesSubjectsLinesAndBaseNamesIsShownAsStored) {
  const std::string pool = plainBytes();
  // Eight bases of one message each; each kind of text walks through the pool in slices as
  // long as its slot allows (one screen row each), so every byte stands in every kind.
  constexpr int kBases = 8;
  constexpr std::size_t kName = 36, kSubject = 65, kLine = 70, kBaseName = 40;
  struct Texts {
    std::string from, to, subject, line, baseName;
  };
  std::vector<Texts> texts;
  BoardPlan plan;
  for (int b = 0; b < kBases; ++b) {
    Texts t{slice(pool, b * kName, kName), slice(pool, 100 + b * kName, kName),
            slice(pool, b * kSubject, kSubject), slice(pool, b * kLine, kLine),
            slice(pool, b * kBaseName, kBaseName)};
    // Slices of the ascending pool never hold the word, so the line is what matches.
    texts.push_back(t);
    MessagePlan m = message(t.from, t.to, t.subject, {kWord + t.line});
    plan.bases.push_back(
        BasePlan{.name = t.baseName, .fileName = "B" + std::to_string(b), .messages = {m}});
  }
  writeBoard(board(), plan);
  configure({kWord});

  RunResult r = run();
  const std::vector<platform::Screen>& reports = r.deletionReports;
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_EQ(reports.size(), static_cast<std::size_t>(kBases));
  std::string seen[5];
  for (int b = 0; b < kBases; ++b) {
    SCOPED_TRACE("base " + std::to_string(b + 1));
    const platform::Screen& s = reports[static_cast<std::size_t>(b)];
    const Texts& t = texts[static_cast<std::size_t>(b)];
    // "Searching #n " is 13 characters for the numbers 1 to 8.
    EXPECT_EQ(bytesOf(s, 14, 7, kBaseName), t.baseName);
    EXPECT_EQ(bytesOf(s, 10, 10, kName), upper(t.to));
    EXPECT_EQ(bytesOf(s, 10, 11, kName), upper(t.from));
    EXPECT_EQ(bytesOf(s, 10, 12, kSubject), t.subject);
    EXPECT_EQ(bytesOf(s, 1, 15, kWord.size() + kLine), kWord + t.line);
    seen[0] += t.from;
    seen[1] += t.to;
    seen[2] += t.subject;
    seen[3] += t.line;
    seen[4] += t.baseName;
  }
  // The slices did cover the pool.
  for (const std::string& kind : seen) {
    for (char c : pool) EXPECT_NE(kind.find(c), std::string::npos) << int{c};
  }
  for (int b = 0; b < kBases; ++b)
    EXPECT_EQ(readFile(msgs() / ("B" + std::to_string(b) + ".hdr"))[h::kStatusOffset], 1);
}

TEST_F(HostileTest, EveryByteAWordCanHoldIsFound) {
  // A configuration line cannot hold CR, LF or Ctrl-Z; every other byte goes into the words,
  // colour-code marks included, and each word is found in a line that holds it in lower case.
  std::string pool;
  for (int b = 0; b < 256; ++b)
    if (b != '\r' && b != '\n' && b != 0x1A) pool += static_cast<char>(b);
  constexpr std::size_t kWordLength = 25;
  int found = 0;
  for (std::size_t start = 0; start < pool.size(); start += 3 * kWordLength) {
    std::vector<std::string> words;
    BoardPlan plan{.bases = {BasePlan{.name = "General", .fileName = "GENERAL"}}};
    for (std::size_t w = 0; w < 3; ++w) {
      words.push_back(slice(pool, start + w * kWordLength, kWordLength));
      plan.bases[0].messages.push_back(message("a", "b", "c", {lower(words.back())}));
    }
    writeBoard(board(), plan);
    configure(words);
    RunResult r = run();
    const std::vector<platform::Screen>& reports = r.deletionReports;
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(reports.size(), 3u);
    const auto headers = readFile(msgs() / "GENERAL.hdr");
    for (std::size_t w = 0; w < 3; ++w) {
      SCOPED_TRACE("word at " + std::to_string(start + w * kWordLength));
      EXPECT_EQ(headers[w * h::kSize + h::kStatusOffset], 1);
      // The overprint is the word as configured, upper-cased, where the shown line holds it
      // as such; with a colour-code mark in it, it never does, and the line stands alone.
      const bool shownAsSuch = words[w].find_first_of("|^") == std::string::npos;
      std::string expected = shownAsSuch ? upper(words[w]) : stripColorCodes(lower(words[w])).str();
      expected.resize(kWordLength, ' ');
      EXPECT_EQ(bytesOf(reports[w], 1, 15, kWordLength), expected);
      ++found;
    }
  }
  EXPECT_EQ(found, 12);  // 253 bytes in words of 25
}

TEST_F(HostileTest, EveryByteOfTheConfigurationPathIsShownAsGiven) {
  // Every byte from 33 up goes into the path as given, in slices
  // of the 80 characters the reading line shows.
  std::string pool;
  for (int b = 33; b < 256; ++b) pool += static_cast<char>(b);
  for (std::size_t start = 0; start < pool.size(); start += 80) {
    const std::string path = pool.substr(start, 80);
    SCOPED_TRACE("bytes from " + std::to_string(33 + start));
    fs::remove("ERRORS.LOG");
    RunResult r = run({path});
    EXPECT_TRUE(r.exitCode == 2 || r.exitCode == 3) << r.exitCode;  // no such file
    const std::string shown = "Reading " + upper(path) + "...";
    // A long line runs on into row 8.
    EXPECT_EQ((r.screen.rowText(7) + r.screen.rowText(8)).substr(0, shown.size()), shown);
  }
}

TEST_F(HostileTest, ColourCodesCutOffAtTheEndOfAString) {
  BoardPlan plan;
  plan.bases = {BasePlan{.name = "Base|1",
                         .fileName = "GENERAL",
                         .messages = {message("Bad guy|", "Joe|1", "Hi^", {kWord + " x|"}),
                                      message("^", "|", "|4", {kWord + "^"})}}};
  writeBoard(board(), plan);
  configure({kWord});
  RunResult r = run();
  const std::vector<platform::Screen>& reports = r.deletionReports;
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_EQ(reports.size(), 2u);
  // What follows the line's own blanks is the tail of the longer line before it, whose length
  // depends on where the temporary directory is.
  const std::string searching = "Searching #1 Base for UNWANTED Messages... ";
  EXPECT_EQ(reports[0].rowText(7).substr(0, searching.size()), searching);
  EXPECT_EQ(reports[0].trimmedRow(10), "To     : JOE");
  EXPECT_EQ(reports[0].trimmedRow(11), "From   : BAD GUY");
  EXPECT_EQ(reports[0].trimmedRow(12), "Subject: Hi");
  EXPECT_EQ(reports[0].trimmedRow(15), kWord + " x");
  EXPECT_EQ(reports[1].trimmedRow(10), "To     :");
  EXPECT_EQ(reports[1].trimmedRow(11), "From   :");
  EXPECT_EQ(reports[1].trimmedRow(12), "Subject:");
  EXPECT_EQ(reports[1].trimmedRow(15), kWord);
}

TEST_F(HostileTest, LengthBytesOf255InEveryStringSlot) {
  // Header names and subject: each name keeps the 36 characters of its own slot, the subject
  // the 65 up to the record's end; a text line of 255 is a whole line, and the next follows it.
  const std::string first(255, 'q');
  writeBoard(board(),
             BoardPlan{.bases = {BasePlan{.name = "General",
                                          .fileName = "GENERAL",
                                          .messages = {message("a", "b", "", {first, kWord})}}}});
  std::vector<std::uint8_t> header = readFile(msgs() / "GENERAL.hdr");
  for (std::size_t i = 0; i < 3; ++i) {
    header[h::kFromNamesOffset + i * h::kNameSlotSize] = 255;
    header[h::kToNamesOffset + i * h::kNameSlotSize] = 255;
  }
  header[h::kSubjectOffset] = 255;
  writeFile(msgs() / "GENERAL.hdr", header);
  // The base's name claims 255 characters of its 41-byte slot.
  patched(board() / "data" / "mbases.dat", 0, {255});
  configure({kWord});
  RunResult r = run();
  const std::vector<platform::Screen>& reports = r.deletionReports;
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_EQ(reports.size(), 1u);
  const platform::Screen& s = reports[0];
  auto slot = [&](std::size_t offset, std::size_t count) {
    return std::string(header.begin() + static_cast<long>(offset) + 1,
                       header.begin() + static_cast<long>(offset + 1 + count));
  };
  EXPECT_EQ(bytesOf(s, 10, 10, 36), upper(slot(h::kToNamesOffset + 2 * h::kNameSlotSize, 36)));
  EXPECT_EQ(bytesOf(s, 10, 11, 36), upper(slot(h::kFromNamesOffset + 2 * h::kNameSlotSize, 36)));
  EXPECT_EQ(s.cell(46, 10).character, ' ');
  EXPECT_EQ(bytesOf(s, 10, 12, 65), slot(h::kSubjectOffset, 65));
  EXPECT_EQ(s.cell(75, 12).character, ' ');
  EXPECT_EQ(s.trimmedRow(15), kWord) << "the line after the one of 255";
  // The base name is clamped to its 40-character slot, as names and subjects are: "General"
  // and the slot's unused bytes, never the file name stored after the slot.
  EXPECT_EQ(s.rowText(7).substr(13, 7), "General");
  EXPECT_EQ(s.rowText(7).substr(20, 33), std::string(33, '\0'));
  EXPECT_EQ(s.trimmedRow(7).substr(53), " for UNWANTED Messages...");

  // The system record's directories read on into the zero bytes after them and are cut to
  // 80 characters. A name with a zero byte names no file (DOS would have taken the directory
  // before it): the run ends at the first open through either, path not found. A base's file
  // name reads on to the record's end: a 230-character stem is kept whole, so no skip entry,
  // cut to 10, names it (the entry is refused), and without one it names a .hdr that is not
  // there.
  const std::string stem(230, 'Q');
  std::vector<std::uint8_t> longStem = {255};
  longStem.insert(longStem.end(), stem.begin(), stem.end());
  struct Case {
    const char* what;
    std::string file;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> skips;
    int exitCode;
  } cases[] = {
      {"data directory", "renegade.dat", 0, {255}, {}, 3},
      {"message directory", "renegade.dat", 164, {255}, {}, 3},
      {"base file name", "data/mbases.dat", 41, longStem, {}, 0},
      {"base file name and a skip entry for it",
       "data/mbases.dat",
       41,
       longStem,
       {std::string(10, 'Q')},
       106},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBoard(board(), BoardPlan{.bases = {BasePlan{.name = "General",
                                                     .fileName = "GENERAL",
                                                     .messages = {message("a", "b", "c")}}}});
    patched(board() / c.file, c.offset, c.bytes);
    writeConfiguration("postsift.cfg", {.boardDirectory = directoryOf(board()),
                                        .actionMode = "auto",
                                        .words = {kWord},
                                        .skips = c.skips});
    fs::remove("ERRORS.LOG");
    r = run();
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.waits, (std::vector<unsigned>{1000, 1000})) << "no header is visited";
    if (c.exitCode == 106) {
      EXPECT_EQ(r.row(9), "postsift.cfg line 8: \"QQQQQQQQQQ\" names no message base (skip list)");
    } else if (c.exitCode == 0) {
      EXPECT_EQ(r.row(7).substr(0, 23), "Searching #1 General fo");
    }
  }

  // The subject's cut is what the word test reads too: the record's last byte, the 65th of
  // the subject, is found there.
  MessagePlan cut = message("a", "b", "", {"x"});
  cut.subjectLength = 255;
  writeBoard(board(),
             BoardPlan{.bases = {BasePlan{.name = "G", .fileName = "G", .messages = {cut}}}});
  patched(msgs() / "G.hdr", h::kSize - 1, {'~'});
  configure({"~"});
  r = run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(readFile(msgs() / "G.hdr")[h::kStatusOffset], 1);
  ASSERT_EQ(r.deletionReports.size(), 1u);
  EXPECT_EQ(r.deletionReports[0].trimmedRow(12).size(), 9u + 65u);
  EXPECT_EQ(r.deletionReports[0].trimmedRow(13), "Matched: \"~\" in Subject Field");
}

TEST_F(HostileTest, TextPointersAndSizesOutsideTheFile) {
  struct Case {
    const char* what;
    std::optional<std::uint32_t> pointer;
    std::optional<std::uint16_t> size;
    int exitCode;
  } cases[] = {
      {"pointer 0", 0u, std::nullopt, 100},
      {"pointer at the end", 6u, std::nullopt, 100},  // the .dat holds 5 bytes
      {"pointer past the end", 1000u, std::nullopt, 100},
      {"pointer far past the end", 0xFFFFFFFFu, std::nullopt, 100},
      {"pointer into a line", 3u, 1, 100},          // its length byte 'e' claims 101 of the 3 left
      {"size past the end", std::nullopt, 7, 100},  // a second line is read past the end
      {"size 65535", std::nullopt, 65535, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessagePlan m = message("a", "b", "c", {"hell"});
    m.textPointer = c.pointer;
    m.textSize = c.size;
    writeBoard(board(),
               BoardPlan{.bases = {BasePlan{.name = "G", .fileName = "G", .messages = {m}}}});
    configure({kWord});
    fs::remove("ERRORS.LOG");
    RunResult r = run();
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.row(r.screen.row() - 4), "I/O ERROR :Disk Read Error, Read Past EOF On Typed File")
        << "the entry follows the progress line";
    EXPECT_NE(errorLogText().find("Run-Time ERROR 100 Has Occurred\r\nI/O ERROR :Disk Read Error, "
                                  "Read Past EOF On Typed File\r\n"),
              std::string::npos);
  }

  // A size of 65535 over enough text: lines of 255 count 256 each, so exactly 256 lines are
  // read; the word on line 256 is found, the one on line 257 is not.
  for (int wordLine : {256, 257}) {
    std::vector<std::string> lines(300, std::string(255, 'x'));
    lines[static_cast<std::size_t>(wordLine - 1)].replace(0, kWord.size(), kWord);
    MessagePlan m = message("a", "b", "c", lines);
    m.textSize = 65535;
    writeBoard(board(),
               BoardPlan{.bases = {BasePlan{.name = "G", .fileName = "G", .messages = {m}}}});
    configure({kWord});
    RunResult r = run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(readFile(msgs() / "G.hdr")[h::kStatusOffset], wordLine == 256 ? 1 : 0) << wordLine;
  }
}

}  // namespace
}  // namespace postsift::testing
