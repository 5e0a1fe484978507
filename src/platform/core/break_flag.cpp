#include "platform/core/break_flag.h"

#include <atomic>
#include <utility>

#include "platform/core/run_end.h"

namespace postsift::platform {

namespace {

std::atomic<bool> breakFlag{false};
bool breakChecks = false;
// The first failure of the console's output, until the run acts on it.
int outputFailureCode = 0;
std::string outputFailureLine;

}  // namespace

void requestBreak() {
  breakFlag = true;
}
bool breakRequested() {
  return breakFlag;
}
void clearBreak() {
  breakFlag = false;
}

void checkBreak() {
  if (!breakChecks) return;
  if (outputFailureCode != 0) {
    breakChecks = false;  // the run ends once, and its end is not written where it failed
    const int code = outputFailureCode;
    outputFailureCode = 0;
    std::string why = std::move(outputFailureLine);
    outputFailureLine.clear();
    if (code == 255) throw RunEnd{255, ErrorAddress{}, std::move(why), false, {}};
    throw RunEnd{code, placeOf(std::source_location::current()), std::move(why), false, {}};
  }
  if (breakFlag) {
    breakChecks = false;  // one break ends the run once
    haltProcess(255);
  }
}

void noteOutputFailure(int code, std::string line) {
  if (!breakChecks || outputFailureCode != 0) return;
  outputFailureCode = code;
  outputFailureLine = std::move(line);
}

void startBreakChecks() {
  breakChecks = true;
  outputFailureCode = 0;
  outputFailureLine.clear();
}

void stopBreakChecks() {
  breakChecks = false;
}

}  // namespace postsift::platform
