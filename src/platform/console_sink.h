// Where the console is shown: a terminal, a transcript, or nothing (tests).
#pragma once

#include <string_view>

#include "platform/screen.h"

namespace postsift::platform {

class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  // Brings the display up to date with the screen; called before every wait and key read.
  virtual void present(const Screen& screen) = 0;
  // Rows `first` to `last` now show something worth keeping in a transcript.
  virtual void noteShown(const Screen& screen, int first, int last) {
    (void)screen, (void)first, (void)last;
  }
  // How the run ends, when it ends on its own terms before its completion.
  virtual void noteEnd(std::string_view how) { (void)how; }
  // The process ends; the screen as it is now stays.
  virtual void finish(const Screen& screen) = 0;
};

}  // namespace postsift::platform
