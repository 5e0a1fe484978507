#include "match/hits_list.h"

#include "bbs/deletion_log.h"
#include "match/deletion_journal.h"
#include "platform/console/console.h"
#include "platform/core/run_end.h"
#include "platform/files/files.h"
#include "run/run_id.h"
#include "run/run_totals.h"
#include "text/diagnostic_line.h"

namespace postsift {

namespace {

platform::NewFile list;
bool finished = false;
platform::ExitProcedure previousExitProcedure = nullptr;

// An end before the completion: what was written stays, whole lines only, and the transcript
// says the list is not all the run would have found.
void endOfHitsList() {
  if (!finished && !runTotals.hitsList.empty()) {
    platform::consoleNoteUnfinished(
        "the list of hits " + safeText(TextOrigin::kHost, runTotals.hitsList) + " is incomplete");
  }
  if (list.isOpen()) {
    (void)list.sync();
    (void)list.close();
  }
  platform::exitProcedure = previousExitProcedure;
}

}  // namespace

platform::FileStatus createHitsList(const std::string& path) {
  finished = false;
  platform::FileStatus created = list.create(path);
  if (!created) runTotals.hitsList = path;
  return created;
}

void installHitsListEnd() {
  previousExitProcedure = platform::exitProcedure;
  platform::exitProcedure = &endOfHitsList;
}

bool listingHits() {
  return list.isOpen();
}

void listHit() {
  platform::ioCheck(
      list.append(formatDeletionLine(currentMessageEntry(runId() + std::string(kDryRunMark)))));
  ++runTotals.hitsListed;
}

void finishHitsList() {
  if (!list.isOpen()) return;
  platform::ioCheck(list.sync());
  platform::ioCheck(list.close());
  finished = true;
}

}  // namespace postsift
