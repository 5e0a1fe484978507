/*
 * Writes a dry run's hits to a new file and sees to it that an early end is told. The file, its
 * path and the finished flag are shared with the exit procedure, which reports a list that was not
 * finished and closes it. Only finishHitsList sets the flag.
 */
#include "journal/hits_list.h"

#include "journal/run_id.h"
#include "platform/console/console.h"
#include "platform/core/run_end.h"
#include "platform/files/files.h"
#include "text/diagnostic_line.h"

namespace postsift {

namespace {

platform::NewFile list;
std::string listPath;
std::uint64_t listed = 0;
bool finished = false;
platform::ExitProcedure previousExitProcedure = nullptr;

// An end before the completion: what was written stays, whole lines only, and the transcript
// says the list is not all the run would have found.
void endOfHitsList() {
  if (!finished && !listPath.empty()) {
    platform::consoleNoteUnfinished("the list of hits " + safeText(TextOrigin::kHost, listPath) +
                                    " is incomplete");
  }
  if (list.isOpen()) {
    (void)list.sync();
    (void)list.close();
  }
  platform::exitProcedure = previousExitProcedure;
}

}  // namespace

void resetHitsList() {
  listPath.clear();
  listed = 0;
  finished = false;
}

platform::FileStatus createHitsList(const std::string& path) {
  finished = false;
  platform::FileStatus created = list.create(path);
  // The path is kept only on success, so that after a reset a refused create leaves endOfHitsList
  // nothing to report.
  if (created.ok()) listPath = path;
  return created;
}

void installHitsListEnd() {
  // To be called once: a second call would save endOfHitsList as its own predecessor.
  previousExitProcedure = platform::exitProcedure;
  platform::exitProcedure = &endOfHitsList;
}

bool listingHits() {
  return list.isOpen();
}

void listHit(DeletionEntry entry) {
  entry.run = runId() + std::string(kDryRunMark);
  platform::ioCheck(list.append(formatDeletionLine(entry)));
  ++listed;
}

void finishHitsList() {
  if (!list.isOpen()) return;
  platform::ioCheck(list.sync());
  platform::ioCheck(list.close());
  // Set last, so that a failed sync or close still counts as incomplete.
  finished = true;
}

const std::string& hitsListPath() {
  return listPath;
}

std::uint64_t hitsListed() {
  return listed;
}

}  // namespace postsift
