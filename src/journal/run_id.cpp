#include "journal/run_id.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "journal/deletion_log.h"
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
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", unsigned{t.date.year},
                unsigned{t.date.month}, unsigned{t.date.day}, unsigned{t.hour}, unsigned{t.minute},
                unsigned{t.second}, unsigned{t.millisecond} % 1000);
  return std::string(text) + " pid " + std::to_string(processId);
}

void takeRunId() {
  currentId = runIdText(platform::currentLocalTime(), platform::currentEnvironment().processId);
}

const std::string& runId() {
  return currentId;
}

namespace {

// "YYYY-MM-DD HH:MM:SS": the part of an id that every journal has written.
constexpr std::size_t kSecondsLength = 19;
constexpr std::string_view kPidWord = " pid ";

bool isTimeToTheSecond(std::string_view text) {
  static constexpr std::string_view kForm = "dddd-dd-dd dd:dd:dd";
  if (text.size() != kForm.size()) return false;
  for (std::size_t i = 0; i < kForm.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kForm[i] == 'd' ? !digit : text[i] != kForm[i]) return false;
  }
  return true;
}

// An id's start time (to the second, or with its milliseconds) and its process id.
struct IdParts {
  std::string_view time;
  std::string_view pid;
};
std::optional<IdParts> partsOf(std::string_view id) {
  const std::size_t at = id.find(kPidWord);
  if (at == std::string_view::npos || at < kSecondsLength) return std::nullopt;
  return IdParts{id.substr(0, at), id.substr(at + kPidWord.size())};
}

}  // namespace

RunNaming howNamed(std::string_view wanted, std::string_view run) {
  if (wanted.empty()) return RunNaming::kNot;
  if (wanted == run) return RunNaming::kExactly;
  const std::optional<IdParts> given = partsOf(wanted);
  const std::optional<IdParts> of = partsOf(run);
  // Given with its process id, the id names only that process's run: "pid 42" is not the
  // start of "pid 4242". Its time may leave out the milliseconds.
  if (given && of) {
    const bool sameTime = given->time == of->time ||
                          (isTimeToTheSecond(given->time) && of->time.size() > kSecondsLength &&
                           of->time.starts_with(given->time) && of->time[kSecondsLength] == '.');
    return sameTime && given->pid == of->pid ? RunNaming::kInPart : RunNaming::kNot;
  }
  if (given) return RunNaming::kNot;
  return run.starts_with(wanted) ? RunNaming::kInPart : RunNaming::kNot;
}

std::string runStartKey(std::string_view run) {
  const std::optional<IdParts> parts = partsOf(run);
  const std::string_view time =
      parts ? parts->time : run.substr(0, std::min(run.size(), kSecondsLength));
  if (!isTimeToTheSecond(time.substr(0, std::min(time.size(), kSecondsLength)))) return "";
  if (time.size() == kSecondsLength) return std::string(time) + ".000";
  return std::string(time);
}

std::string runLine(bool dryRun, const std::string& configurationPath) {
  // The path as the command line gave it: host text, made safe for any reader of the log.
  return "postsift " POSTSIFT_VERSION " run " + currentId +
         (dryRun ? std::string(kDryRunMark) : "") + ", configuration " +
         safeText(TextOrigin::kHost, configurationPath);
}

}  // namespace postsift
