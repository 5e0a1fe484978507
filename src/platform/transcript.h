// The console as a transcript for output that is no terminal (a file, a pipe, cron mail):
// the rows of each thing shown, as plain UTF-8 lines, with no control sequence.
#pragma once

#include <string>

#include "platform/screen.h"

namespace postsift::platform {

// Rows `first` to `last` of the screen as lines of code page 437 glyphs in UTF-8, trailing
// blanks removed, each ended by a line feed; empty rows at the end of the range are left out.
std::string transcriptLines(const Screen& screen, int first, int last);

}  // namespace postsift::platform
