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

LocalTime RecordingClock::localTime() {
  return calendar != nullptr ? calendar->localTime() : LocalTime{date, hour, minute, second};
}

}  // namespace postsift::platform
