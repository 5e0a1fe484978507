// The way back from a run's deletions, named where the run ends: the undelete of this run, as
// a command to type back, quoted for the host's shell.
#pragma once

#include <string>
#include <string_view>

#include "platform/host/host.h"

namespace postsift {

// `argument` as one word for `shell`: as it is when it holds only characters no shell takes
// for anything; else in single quotes for a POSIX shell (a quote in it as '\''), in double
// quotes for the command prompt, as Windows programs split their command line (a backslash
// before a quote or the end doubled, a quote as \").
std::string quotedForShell(std::string_view argument, platform::HostShell shell);

// A path as the command line gave it (host text), quoted for this host's shell and made safe
// for a terminal once quoted: a byte that would be a control is shown escaped.
std::string typedPath(std::string_view path);
// " --run "<id>"", and " --config <path>" when the command line named the configuration (else
// nothing): the options by which a command typed back reads the same run and board.
std::string runOption(std::string_view id);
std::string configOption();

// "To set them back: postsift --undelete --run "<id>"", with " --config <path>" when the
// command line named the configuration: the undelete reads the board that this run read.
// UTF-8 with no control: a byte of the path that would be one is shown escaped.
std::string wayBackLine();

// A scan is about to set a message's deleted bit: until deletionSettled, the bit may be set
// whatever becomes of the run.
void deletionUnderway();
// The change is over; `made` when the bit was set.
void deletionSettled(bool made);
// Whether the scan set a deleted bit, or ended while it was setting one.
bool scanDeleted();
// A new run: nothing deleted yet.
void resetWayBack();

}  // namespace postsift
