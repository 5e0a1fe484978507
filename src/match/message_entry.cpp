#include "match/message_entry.h"

#include <string>

#include "bbs/board_files.h"
#include "bbs/records.h"
#include "journal/deletion_journal.h"
#include "journal/entry_fields.h"
#include "match/matcher.h"
#include "run/configuration.h"
#include "text/normalize.h"

namespace postsift {

namespace {

// Why the current message is deleted, each hit as the report names it; a text hit with the
// line it was found on, as the report shows it, so that a list can be judged without the screen.
std::string whyMatched() {
  const MatchState& m = matchState;
  std::string why;
  const auto add = [&why](std::string_view listed, std::string_view where) {
    if (!why.empty()) why += "; ";
    why += "\"" + stripColorCodes(listed).str() + "\" in " + std::string(where);
  };
  if (m.toMatched) add(scanSettings.userNames[m.matchedUser - 1].view(), "To Field");
  if (m.fromMatched) add(scanSettings.userNames[m.matchedUser - 1].view(), "From Field");
  if (m.textMatched)
    add(scanSettings.searchWords[m.matchedWord - 1].view(),
        "Message Text: " + stripColorCodes(boardState.textLine).str());
  if (m.subjectMatched) add(scanSettings.searchWords[m.matchedWord - 1].view(), "Subject Field");
  return why;
}

}  // namespace

DeletionEntry currentMessageEntry() {
  BoardScanState& b = boardState;
  DeletionEntry e;
  e.deletedAt = deletionTime();
  e.baseNumber = b.baseNumber;
  e.baseName = stripColorCodes(b.baseRecord.name).str();
  e.messageNumber = b.messageIndex + 1;
  takeRecordFields(e, b.header);
  e.why = whyMatched();
  e.boardPath = baseFilePath(b.baseRecord.fileName.view(), ".hdr");
  e.hostPath = b.headerFile.hostPath();
  e.recordIndex = b.messageIndex;
  e.check = recordCheck(b.header.raw);
  return e;
}

bool journalCurrentMessage() {
  if (boardState.header.deleted()) return false;
  // The record on disk is the one judged but for its status byte, which the check leaves out.
  journalDeletion(currentMessageEntry());
  return true;
}

}  // namespace postsift
