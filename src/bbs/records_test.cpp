// The layout of a board's system file told from its size and version string, and the records
// of a real 1.25 board decoded in that layout; the check of a header record.
#include "bbs/records.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace postsift {
namespace {

namespace fs = std::filesystem;
using layout::BoardLayout;

// The start of a system file with `version` as the string at the version's place.
std::vector<std::uint8_t> headWithVersion(const std::string& version) {
  std::vector<std::uint8_t> head(layout::kVersionProbeSize, 0xEE);
  head[layout::kVersionOffset] = static_cast<std::uint8_t>(version.size());
  std::copy(version.begin(), version.end(), head.begin() + layout::kVersionOffset + 1);
  return head;
}

TEST(BoardVersion, OnlyThe120To140Builds) {
  struct Case {
    std::string text;
    std::optional<int> version;
  } cases[] = {
      {"1.25/DOS", 125},
      {"1.20", 120},
      {"1.40/Win32", 140},
      {"1.35 Alpha", 135},
      {"1.19/DOS", {}},
      {"1.41", {}},
      {"1.255", {}},
      {"1.2", {}},
      {"2.25", {}},
      {" 1.25", {}},
      {"", {}},
      {"1.x5", {}},
      // The board's Win32 builds write no slash before the system's name.
      {"1.35WIN32", 135},
      {"1.20WIN32", 120},
      {"1.40WIN32", 140},
      {"1.19WIN32", {}},
      {"1.3WIN32", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(boardVersion(c.text), c.version) << c.text;
}

TEST(DetectBoardLayout, SizeThenVersionThenTheOlderLayout) {
  const std::vector<std::uint8_t> none = headWithVersion("");
  struct Case {
    std::uint64_t size;
    std::vector<std::uint8_t> head;
    BoardLayout layout;
  } cases[] = {
      // The sizes the board writes decide, whatever stands at offset 880.
      {9471, headWithVersion("1.25/DOS"), layout::kClassicBoard},
      {11392, none, layout::kBoard120},
      {11392, headWithVersion("1.35/DOS"), layout::kBoard120},
      {11473, none, layout::kBoard135},
      // Other sizes: the version string where there is one.
      {11400, headWithVersion("1.25/DOS"), layout::kBoard120},
      {11392 * 2, headWithVersion("1.34"), layout::kBoard120},
      {11500, headWithVersion("1.35/DOS"), layout::kBoard135},
      {11500, headWithVersion("1.35WIN32"), layout::kBoard135},
      {11400, headWithVersion("1.25WIN32"), layout::kBoard120},
      {11473, headWithVersion("1.25WIN32"), layout::kBoard135},  // the size still decides
      {5000, headWithVersion("1.25/DOS"), layout::kBoard120},    // torn: a short read follows
      // Without one: the older layout, so a short file stays a short read of 9471 bytes.
      {9470, none, layout::kClassicBoard},
      {9471 * 2, none, layout::kClassicBoard},
      {11400, headWithVersion("1.19/DOS"), layout::kClassicBoard},
      {0, {}, layout::kClassicBoard},
      {881, std::vector<std::uint8_t>(881, 4), layout::kClassicBoard},  // length past the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detectBoardLayout(c.size, c.head), c.layout)
        << c.size << " " << decodeString(c.head, layout::kVersionOffset);
  }
}

std::vector<std::uint8_t> fixtureFile(const std::string& name) {
  const fs::path root = fs::path(POSTSIFT_FIXTURES_DIR) / "renegade-1.25";
  std::ifstream in(root / name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RealBoardRecords, Renegade125InItsLayout) {
  const std::vector<std::uint8_t> system = fixtureFile("RENEGADE.DAT");
  ASSERT_EQ(system.size(), 11392u);
  const BoardLayout board = detectBoardLayout(system.size(), system);
  ASSERT_EQ(board, layout::kBoard120);
  const SystemRecord record = decodeSystemRecord(system, board);
  EXPECT_EQ(record.dataDirectory, "C:\\RENEGADE\\DATA\\");
  EXPECT_EQ(record.messageDirectory, "C:\\RENEGADE\\MSGS\\");
  EXPECT_EQ(decodeString(system, layout::kVersionOffset), "1.25/DOS");

  const std::vector<std::uint8_t> bases = fixtureFile("DATA/MBASES.DAT");
  ASSERT_EQ(bases.size(), 2 * board.baseRecordSize);
  for (std::size_t i = 0; i < 2; ++i) {
    const MessageBaseRecord base = decodeBaseRecord(
        Bytes(bases).subspan(i * board.baseRecordSize, board.baseRecordSize), board);
    EXPECT_EQ(base.name, "Test Message Area #" + std::to_string(i + 1));
    EXPECT_EQ(base.fileName, "TESTM" + std::to_string(i + 1));
  }
}

std::array<std::uint8_t, layout::header::kSize> sampleRecord() {
  std::array<std::uint8_t, layout::header::kSize> record{};
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i * 7);
  return record;
}

TEST(RecordCheck, TheStatusByteAloneMayChange) {
  const auto record = sampleRecord();
  const std::uint64_t check = recordCheck(record);
  auto statusChanged = record;
  statusChanged[layout::header::kStatusOffset] ^= 0xFF;
  EXPECT_EQ(recordCheck(statusChanged), check);
  // Every other byte tells, one at a time, and so does a change that keeps the bytes' sum.
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (i == layout::header::kStatusOffset) continue;
    auto changed = record;
    changed[i] ^= 0x01;
    EXPECT_NE(recordCheck(changed), check) << i;
  }
  auto sameSum = record;
  sameSum[10] = static_cast<std::uint8_t>(sameSum[10] + 1);
  sameSum[11] = static_cast<std::uint8_t>(sameSum[11] - 1);
  EXPECT_NE(recordCheck(sameSum), check);
  auto swapped = record;
  std::swap(swapped[3], swapped[4]);
  EXPECT_NE(recordCheck(swapped), check);
}

}  // namespace
}  // namespace postsift
