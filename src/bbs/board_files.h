// The board-wide files: the system record (RENEGADE.DAT) and the list of message bases
// (MBASES.DAT), and the run's state of the walk over the board.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "bbs/layout.h"
#include "bbs/records.h"
#include "platform/files.h"
#include "text/short_string.h"

namespace postsift {

struct BoardScanState {
  platform::DataFile systemFile;
  platform::DataFile baseListFile;
  ShortString<80> dataDirectory;
  ShortString<80> messageDirectory;
  layout::BoardLayout boardLayout = layout::kClassicBoard;

  std::uint32_t baseIndex = 0;  // 0-based record of MBASES.DAT
  MessageBaseRecord baseRecord;
  ShortString<80> baseDisplayName;
  bool skipBase = false;

  platform::DataFile headerFile;
  platform::DataFile textFile;
  std::uint32_t messageIndex = 0;  // 0-based record of the .hdr
  MessageHeader header;
  ShortString<255> textLine;
  std::int32_t textBytesCounted = 0;
};

extern BoardScanState boardState;

// Empties the walk's state (files closed) for a new run.
void resetBoardState();

// Takes the data and message directories from RENEGADE.DAT.
void loadSystemRecord();
// Walks MBASES.DAT, showing each base and scanning those the skip list does not name.
void scanMessageBases();
// True when the upper-cased file name equals one of the skip list's entries.
bool isSkippedBase(std::string_view fileName);

}  // namespace postsift
