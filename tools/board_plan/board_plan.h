// Boards written from plans, for the tests, the benchmarks and the demo: RENEGADE.DAT,
// MBASES.DAT and each base's .hdr and .dat, in the layout the scan reads.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bbs/layout.h"

namespace postsift::testing {

struct MessagePlan {
  std::array<std::string, 3> from{"", "", ""};
  std::array<std::string, 3> to{"", "", ""};
  std::string subject;
  std::uint8_t status = 0;
  std::vector<std::string> lines;
  // When unset: the text's position in the .dat, and the board's own count of length + 1
  // per line.
  std::optional<std::uint32_t> textPointer;
  std::optional<std::uint16_t> textSize;
  // Raw subject length byte, to write a damaged one.
  std::optional<std::uint8_t> subjectLength;
};

// A message from `from` to `to`; the three name slots of each side hold the same name.
MessagePlan message(std::string from, std::string to, std::string subject,
                    std::vector<std::string> lines = {"hello"});

struct BasePlan {
  std::string name{};
  std::string fileName{};
  std::vector<MessagePlan> messages{};
  bool writeHeaders = true;
  bool writeText = true;
};

struct BoardPlan {
  std::vector<BasePlan> bases{};
  layout::BoardLayout layout = layout::kClassicBoard;
  // File names as written (the scan asks for lower-case ones).
  std::string systemFileName = "renegade.dat";
  std::string baseListFileName = "mbases.dat";
  std::string headerExtension = ".hdr";
  std::string textExtension = ".dat";
  // The folders under the root, and the directories the system record stores for them (when
  // empty: the folders' absolute paths with a final "/").
  std::string dataFolder = "data";
  std::string messageFolder = "msgs";
  std::string storedDataDirectory{};
  std::string storedMessageDirectory{};
  // Written as the version string of a 1.20-1.40 system record when not empty.
  std::string version{};
};

// A board as DOS and Windows builds keep it under C:\<folder>: upper-case file names, DATA and
// MSGS folders, and the system record storing C:\<folder>\DATA\ and C:\<folder>\MSGS\.
BoardPlan dosBoard(const std::string& folder, std::vector<BasePlan> bases,
                   layout::BoardLayout layout = layout::kClassicBoard, std::string version = "");

// Writes the board under `root`: the system file in `root`, MBASES.DAT in the data folder,
// the bases' files in the message folder.
void writeBoard(const std::filesystem::path& root, const BoardPlan& board);

// The bytes of a base's header file and text file holding `messages`.
struct BaseFiles {
  std::vector<std::uint8_t> headers;
  std::vector<std::uint8_t> text;
};
BaseFiles baseFiles(const std::vector<MessagePlan>& messages);
// Writes only a base's two files, under the names given, into `directory`.
void writeBaseFiles(const std::filesystem::path& directory, const std::string& headerName,
                    const std::string& textName, const std::vector<MessagePlan>& messages);

// The bytes of one header record as writeBoard writes it.
std::vector<std::uint8_t> headerRecord(const MessagePlan& message, std::uint32_t textPointer,
                                       std::uint16_t textSize);

std::vector<std::uint8_t> readFile(const std::filesystem::path& path);
// The status byte of each whole header of a header file.
std::vector<int> headerStatuses(const std::filesystem::path& headerFile);
void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void writeFile(const std::filesystem::path& path, const std::string& text);

// A configuration file's text from its lines, each ended by CR LF.
std::string configText(const std::vector<std::string>& lines);

// A configuration: the board's directory as the file gives it, the two modes, and the users,
// words and skipped bases, each list after its count.
struct ConfigurationPlan {
  std::string boardDirectory{};
  std::string fieldMode = "both";
  std::string actionMode = "ask";
  std::vector<std::string> users{};
  std::vector<std::string> words{};
  std::vector<std::string> skips{};

  std::vector<std::string> lines() const;
  std::string text() const { return configText(lines()); }
};
void writeConfiguration(const std::filesystem::path& file, const ConfigurationPlan& plan);

// A folder as the system record and a configuration give it: its path with a final "/".
std::string directoryOf(const std::filesystem::path& folder);

}  // namespace postsift::testing
