#include "journal/entry_fields.h"

#include "bbs/layout.h"
#include "text/normalize.h"
#include "text/short_string.h"

namespace postsift {

namespace {

// The name as the report shows it: its third form, upper-cased as the matcher compares it.
std::string shownName(const ShortString<layout::header::kNameCapacity>& name) {
  return upcaseText(stripColorCodes(cutTo<layout::header::kNameCapacity>(upcaseText(name)))).str();
}

}  // namespace

void takeRecordFields(DeletionEntry& entry, const MessageHeader& header) {
  entry.from = shownName(header.fromNames[2]);
  entry.to = shownName(header.toNames[2]);
  entry.subject = stripColorCodes(header.subject).str();
}

}  // namespace postsift
