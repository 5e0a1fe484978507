// The board-wide files: the system record (RENEGADE.DAT) and the list of message bases
// (MBASES.DAT), and the run's state of the walk over the board.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bbs/header_file.h"
#include "bbs/layout.h"
#include "bbs/records.h"
#include "platform/files/files.h"
#include "text/short_string.h"

namespace postsift {

// A base's name as the status line shows it: cut to 80 characters.
inline constexpr std::size_t kBaseDisplayNameCapacity = 80;
// The private mail base as the status line shows it, whatever MEMAIL.DAT calls it.
inline constexpr std::string_view kPrivateMailName = "Private Mail";

struct BoardScanState {
  platform::DataFile systemFile;
  platform::DataFile baseListFile;
  ShortString<layout::kDirectoryCapacity> dataDirectory;
  ShortString<layout::kDirectoryCapacity> messageDirectory;
  layout::BoardLayout boardLayout = layout::kClassicBoard;

  std::uint32_t baseIndex = 0;   // 0-based record of MBASES.DAT
  std::uint32_t baseNumber = 0;  // as the status line numbers it: 0 for private mail
  MessageBaseRecord baseRecord;
  // The private mail base of MEMAIL.DAT, when the run searches it.
  std::optional<MessageBaseRecord> privateMail;
  // The board's private mail base when the run does not search it: the skip list may name it.
  std::optional<MessageBaseRecord> unsearchedPrivateMail;
  ShortString<kBaseDisplayNameCapacity> baseDisplayName;
  bool skipBase = false;

  HeaderFile headerFile;
  platform::DataFile textFile;
  std::uint64_t headerCount = 0;   // the .hdr's records when the walk of the base began
  bool walkEnded = false;          // the rest of the base's walk is given up
  std::uint32_t messageIndex = 0;  // 0-based record of the .hdr
  MessageHeader header;
  ShortString<layout::text::kLineCapacity> textLine;
  std::int32_t textBytesCounted = 0;
};

extern BoardScanState boardState;

// Empties the walk's state (files closed) for a new run.
void resetBoardState();

// Takes the data and message directories from RENEGADE.DAT.
void loadSystemRecord();
// Takes the private mail base from MEMAIL.DAT (read only, and closed again), for a run that
// searches it; a board without one ends the run as one without MBASES.DAT does.
void loadPrivateMailBase();
// For a run that does not search private mail, on a board that has it (MEMAIL.DAT is there):
// says that private mail was not searched, in a transcript where the run begins, on a terminal
// below the finished screen.
void notePrivateMailUnsearched();
// Refuses, as a line of the configuration, a skip entry that names no base of MBASES.DAT (read
// once, read only, and closed again) nor the board's private mail base, searched or not
// (MEMAIL.DAT is read for that only when an entry needs it); reads nothing when the skip list
// is empty.
void checkSkipList();
// Every base of MBASES.DAT, in its order (base #1 first): read once from start to end, read
// only, and closed again.
std::vector<MessageBaseRecord> readBaseRecords();
// Walks the private mail base when the run searches it (as base #0), then MBASES.DAT, showing
// each base and scanning those the skip list does not name.
void scanMessageBases();
// The path of a base's file: the message directory as stored, then the base's `fileName` and
// `extension` (".hdr", ".dat"), with no separator put in.
std::string baseFilePath(std::string_view fileName, std::string_view extension);
// True when the upper-cased file name equals one of the skip list's entries.
bool isSkippedBase(std::string_view fileName);

}  // namespace postsift
