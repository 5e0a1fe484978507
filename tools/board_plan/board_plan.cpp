/*
 * Turns in-memory plans of a message board into the binary files of a board folder, and reads such
 * files back for checks. Each message becomes one fixed-size header record plus a run of
 * length-prefixed lines in a shared text file, and the header's pointer and size tie the two
 * together. writeBoard puts a system record and a base list on top of those pairs, while
 * writeBaseFiles writes a single pair. A separate plan is flattened into the lines of a
 * configuration file. Everything goes to disk through writeFile, which does not create folders, so
 * they must exist first.
 */
#include "board_plan/board_plan.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace postsift::testing {

namespace fs = std::filesystem;

namespace {

// Stores a length byte followed by the characters, clipped to capacity. Bytes after the text keep
// their old value, and at() throws if the field would run past the record.
void putString(std::vector<std::uint8_t>& record, std::size_t offset, const std::string& text,
               std::size_t capacity) {
  const std::size_t length = std::min(text.size(), capacity);
  record.at(offset) = static_cast<std::uint8_t>(length);
  for (std::size_t i = 0; i < length; ++i) {
    record.at(offset + 1 + i) = static_cast<std::uint8_t>(text[i]);
  }
}

// Stores the low byte first: 0x01020304 becomes 04 03 02 01.
void putLong(std::vector<std::uint8_t>& record, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) record.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::string directoryOf(const fs::path& folder) {
  return folder.string() + "/";
}

MessagePlan message(std::string from, std::string to, std::string subject,
                    std::vector<std::string> lines) {
  MessagePlan m;
  m.from = {from, from, from};
  m.to = {to, to, to};
  m.subject = std::move(subject);
  m.lines = std::move(lines);
  return m;
}

std::vector<std::uint8_t> headerRecord(const MessagePlan& message, std::uint32_t textPointer,
                                       std::uint16_t textSize) {
  namespace h = layout::header;
  // Filler bytes stand where the board keeps fields the scan does not read, so a test sees
  // when any of them changes.
  std::vector<std::uint8_t> record(h::kSize);
  // The pattern runs from 0xA0 to 0xBE and is never zero, so a byte that gets cleared shows up as
  // well.
  for (std::size_t i = 0; i < record.size(); ++i)
    record[i] = static_cast<std::uint8_t>(0xA0 + i % 31);
  for (std::size_t i = 0; i < 3; ++i) {
    putString(record, h::kFromNamesOffset + i * h::kNameSlotSize, message.from[i],
              h::kNameCapacity);
    putString(record, h::kToNamesOffset + i * h::kNameSlotSize, message.to[i], h::kNameCapacity);
  }
  putLong(record, h::kTextPointerOffset, textPointer);
  record[h::kTextSizeOffset] = static_cast<std::uint8_t>(textSize);
  record[h::kTextSizeOffset + 1] = static_cast<std::uint8_t>(textSize >> 8);
  record[h::kStatusOffset] = message.status;
  // The subject may fill the rest of the record; the one byte taken off is its length byte.
  putString(record, h::kSubjectOffset, message.subject, h::kSize - h::kSubjectOffset - 1);
  // Must follow putString, which writes the real length here. The override lets the stated length
  // disagree with the characters stored.
  if (message.subjectLength) record[h::kSubjectOffset] = *message.subjectLength;
  return record;
}

// Lays the messages out one after another, with no gap between their texts. Optional overrides
// change just the header fields, so the text bytes and the pointers of later messages stay as they
// would be without them.
BaseFiles baseFiles(const std::vector<MessagePlan>& messages) {
  BaseFiles files;
  for (const MessagePlan& m : messages) {
    // Pointers count from 1. If the first message has the lines "Hi" and "there", its pointer is
    // 1, its size is 3 + 6 = 9, and the next message starts at 10.
    const auto pointer = static_cast<std::uint32_t>(files.text.size() + 1);
    std::uint32_t counted = 0;
    for (const std::string& line : m.lines) {
      files.text.push_back(static_cast<std::uint8_t>(line.size()));
      files.text.insert(files.text.end(), line.begin(), line.end());
      counted += static_cast<std::uint32_t>(line.size()) + 1;
    }
    std::vector<std::uint8_t> record =
        headerRecord(m, m.textPointer.value_or(pointer),
                     m.textSize.value_or(static_cast<std::uint16_t>(counted)));
    files.headers.insert(files.headers.end(), record.begin(), record.end());
  }
  return files;
}

void writeBaseFiles(const fs::path& directory, const std::string& headerName,
                    const std::string& textName, const std::vector<MessagePlan>& messages) {
  const BaseFiles files = baseFiles(messages);
  writeFile(directory / headerName, files.headers);
  writeFile(directory / textName, files.text);
}

// The stored directories are DOS paths built from folder, whereas writeBoard still places the
// files under its own root. A reader therefore has to map the stored path to the real one.
BoardPlan dosBoard(const std::string& folder, std::vector<BasePlan> bases,
                   layout::BoardLayout layout, std::string version) {
  return BoardPlan{.bases = std::move(bases),
                   .layout = layout,
                   .systemFileName = "RENEGADE.DAT",
                   .baseListFileName = "MBASES.DAT",
                   .headerExtension = ".HDR",
                   .textExtension = ".DAT",
                   .dataFolder = "DATA",
                   .messageFolder = "MSGS",
                   .storedDataDirectory = "C:\\" + folder + "\\DATA\\",
                   .storedMessageDirectory = "C:\\" + folder + "\\MSGS\\",
                   .version = std::move(version)};
}

void writeBoard(const fs::path& root, const BoardPlan& board) {
  const fs::path data = root / board.dataFolder;
  const fs::path msgs = root / board.messageFolder;
  fs::create_directories(data);
  fs::create_directories(msgs);
  const layout::BoardLayout& l = board.layout;

  std::vector<std::uint8_t> system(l.systemRecordSize, 0);
  auto stored = [](const std::string& given, const fs::path& folder) {
    // An empty stored directory means the record names the folder really written to.
    return given.empty() ? directoryOf(folder) : given;
  };
  putString(system, l.dataDirectoryOffset, stored(board.storedDataDirectory, data),
            layout::kDirectoryCapacity);
  putString(system, l.messageDirectoryOffset, stored(board.storedMessageDirectory, msgs),
            layout::kDirectoryCapacity);
  // Without a version the field stays zero, which reads as an empty string.
  if (!board.version.empty()) putString(system, layout::kVersionOffset, board.version, 255);
  writeFile(root / board.systemFileName, system);

  std::vector<std::uint8_t> bases;
  for (const BasePlan& base : board.bases) {
    std::vector<std::uint8_t> record(l.baseRecordSize, 0);
    putString(record, l.baseNameOffset, base.name, layout::kBaseNameCapacity);
    // Just the copy in the record is clipped; the files below are named with the full fileName.
    putString(record, l.baseFileNameOffset, base.fileName,
              l.baseRecordSize - l.baseFileNameOffset - 1);
    bases.insert(bases.end(), record.begin(), record.end());

    const BaseFiles files = baseFiles(base.messages);
    // The base is already in the list by now, so switching off either file gives a listed base
    // whose file is not written.
    if (base.writeHeaders) writeFile(msgs / (base.fileName + board.headerExtension), files.headers);
    if (base.writeText) writeFile(msgs / (base.fileName + board.textExtension), files.text);
  }
  writeFile(data / board.baseListFileName, bases);
}

std::vector<std::uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<int> headerStatuses(const fs::path& headerFile) {
  const auto bytes = readFile(headerFile);
  std::vector<int> statuses;
  // A partial record at the end is ignored, and an empty file gives an empty result.
  for (std::size_t at = 0; at + layout::header::kSize <= bytes.size();
       at += layout::header::kSize) {
    statuses.push_back(bytes[at + layout::header::kStatusOffset]);
  }
  return statuses;
}

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so this one test covers opening and
  // writing.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void writeFile(const fs::path& path, const std::string& text) {
  writeFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The last line gets its CR LF too. Binary mode in writeFile keeps these pairs unchanged on every
// platform.
std::string configText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> ConfigurationPlan::lines() const {
  std::vector<std::string> lines = {boardDirectory, fieldMode, actionMode};
  // Each list is preceded by its count, so an empty one still adds a "0" line. Users A and B, no
  // words and skip X give 2, A, B, 0, 1, X.
  for (const auto* list : {&users, &words, &skips}) {
    lines.push_back(std::to_string(list->size()));
    lines.insert(lines.end(), list->begin(), list->end());
  }
  return lines;
}

void writeConfiguration(const fs::path& file, const ConfigurationPlan& plan) {
  writeFile(file, plan.text());
}

}  // namespace postsift::testing
