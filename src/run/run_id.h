// A run's id: its start time to the millisecond and its process id
// ("2027-01-03 04:00:01.237 pid 4242"), taken once when the run starts. DELETED.LOG's first
// field and a batch transcript's first line carry it, so that each night's log finds its
// deletions; two runs in one second with a repeated process id are still told apart.
#pragma once

#include <string>

#include "platform/core/clock.h"

namespace postsift {

// "2027-01-03 04:00:01.237 pid 4242".
std::string runIdText(const platform::LocalTime& start, long processId);

// Takes this run's id from the clock and the process.
void takeRunId();
const std::string& runId();

// The first line of a batch transcript: the version, the id (a dry run's marked so) and the
// configuration's path as given.
std::string runLine(bool dryRun, const std::string& configurationPath);

}  // namespace postsift
