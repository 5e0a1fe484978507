/*
 * Passes the run's waits and date queries to the clock of the current environment, which
 * runProcess must have set first.
 */
#include "platform/host/clock.h"

#include "platform/console/console.h"
#include "platform/process.h"

namespace postsift::platform {

void waitMilliseconds(unsigned milliseconds) {
  // Output is presented even when the wait itself is skipped.
  consolePresent();
  ProcessEnvironment& environment = currentEnvironment();
  if (environment.screenWaits) environment.clock->wait(milliseconds);
}

Date currentDate() {
  return currentEnvironment().clock->today();
}

LocalTime currentLocalTime() {
  return currentEnvironment().clock->localTime();
}

}  // namespace postsift::platform
