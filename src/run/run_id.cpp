/*
 * Builds the run's id once and keeps it in one string that later calls read, so text asked for
 * before takeRunId has run carries an empty id.
 */
#include "run/run_id.h"

#include <cstdio>

#include "platform/console/console.h"
#include "platform/host/run_process.h"
#include "text/diagnostic_line.h"

#ifndef POSTSIFT_VERSION
#error "POSTSIFT_VERSION is set by the build"
#endif

namespace postsift {

namespace {
std::string currentId;
}  // namespace

std::string runIdText(const platform::LocalTime& t, long processId) {
  char text[64];
  // The remainder keeps the fraction at three digits, so 1000 would print as .000; the process id
  // is appended outside the fixed buffer.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", unsigned{t.date.year},
                unsigned{t.date.month}, unsigned{t.date.day}, unsigned{t.hour}, unsigned{t.minute},
                unsigned{t.second}, unsigned{t.millisecond} % 1000);
  return std::string(text) + " pid " + std::to_string(processId);
}

void takeRunId() {
  currentId = runIdText(platform::currentLocalTime(), platform::currentEnvironment().processId);
}

// The reference is to the shared string itself, so another takeRunId changes what its holder
// reads.
const std::string& runId() {
  return currentId;
}

std::string runLine(bool dryRun, const std::string& configurationPath) {
  // The path as the command line gave it: host text, made safe for any reader of the log.
  return "postsift " POSTSIFT_VERSION " run " + currentId + (dryRun ? " dry run" : "") +
         ", configuration " + safeText(TextOrigin::kHost, configurationPath);
}

}  // namespace postsift
