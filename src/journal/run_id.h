// A run's id: its start time to the millisecond and its process id
// ("2027-01-03 04:00:01.237 pid 4242"), taken once when the run starts. DELETED.LOG's first
// field and a batch transcript's first line carry it, so that each night's log finds its
// deletions; two runs in one second with a repeated process id are still told apart.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/clock.h"

namespace postsift {

// "2027-01-03 04:00:01.237 pid 4242".
std::string runIdText(const platform::LocalTime& start, long processId);

// Takes this run's id from the clock and the process.
void takeRunId();
const std::string& runId();

// How `wanted`, a run id as given on the command line, names the run `run` of a journal.
enum class RunNaming {
  kNot,
  kExactly,  // `wanted` is the run's id
  // `wanted` is the start of the id ("2027-01-03 04:00"), or its time without the
  // milliseconds and its whole process id ("2027-01-03 04:00:01 pid 4242"): it may name several
  // runs.
  kInPart,
};
RunNaming howNamed(std::string_view wanted, std::string_view run);

// The start time of `run` as it sorts: "2027-01-03 04:00:01.237", an id without milliseconds
// (an older journal's) taken as ".000". Empty for an id that does not begin with a time.
std::string runStartKey(std::string_view run);

// The first line of a batch transcript: the version, the id (a dry run's marked so) and the
// configuration's path as given.
std::string runLine(bool dryRun, const std::string& configurationPath);

}  // namespace postsift
