/*
 * Keeps one append handle for the whole run: the open has to come first, since each line goes
 * through that handle, and journalDeletion overwrites the entry's run field, so a caller need not
 * fill it in.
 */
#include "journal/deletion_journal.h"

#include <string>

#include "journal/run_id.h"
#include "platform/console/console.h"
#include "platform/files/file_failure.h"
#include "platform/files/files.h"

namespace postsift {

namespace {
platform::AppendFile journal;
}  // namespace

void openDeletionJournal() {
  platform::ioCheck(journal.open(kDeletionLogName));
}

void journalDeletion(DeletionEntry entry) {
  entry.run = runId();
  platform::ioCheck(journal.append(formatDeletionLine(entry)));
}

platform::FileStatus journalLines(std::string_view lines) {
  return journal.append(lines);
}

std::string deletionTime() {
  const platform::LocalTime t = platform::currentLocalTime();
  return timestampText(t.date.year, t.date.month, t.date.day, t.hour, t.minute, t.second);
}

void closeDeletionJournal() {
  // A run that opened no journal may call this too; nothing happens then.
  if (journal.isOpen()) (void)journal.close();
}

}  // namespace postsift
