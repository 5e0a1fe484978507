/*
 * Counts waits without sleeping; calendar, when set, answers the date and time queries instead of
 * the clock's own fields.
 */
#include "platform/host/recording_clock.h"

namespace postsift::platform {

void RecordingClock::wait(unsigned milliseconds) {
  ++count_;
  total_ += milliseconds;
  if (keepLengths) waits.push_back(milliseconds);
  if (onWait) onWait(milliseconds);
}

Date RecordingClock::today() {
  return calendar != nullptr ? calendar->today() : date;
}

std::int64_t RecordingClock::steadyMilliseconds() {
  // Without a calendar only waits move this time: after waits of 10 and 25 it gives 35.
  return calendar != nullptr ? calendar->steadyMilliseconds() : static_cast<std::int64_t>(total_);
}

LocalTime RecordingClock::localTime() {
  return calendar != nullptr ? calendar->localTime() : LocalTime{date, hour, minute, second};
}

}  // namespace postsift::platform
