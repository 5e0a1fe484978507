// The match report: the unwanted message shown in the work area, the ASK prompt, and the
// deletion.
#pragma once

#include <cstdint>

namespace postsift {

// Shows the current hit; in ASK mode asks (Y deletes, ESC ends the run, any other key keeps),
// otherwise deletes at once. A dry run shows the hit as AUTO would, under its own title, and
// deletes nothing. Returns with the hit flags cleared, or not at all after ESC.
void reportMatch();

}  // namespace postsift
