// The match report: the unwanted message shown in the work area, the ASK prompt, and the
// deletion.
#pragma once

#include <cstdint>

namespace postsift {

// Shows the current hit; in ASK mode asks (Y deletes, ESC ends the run, any other key keeps),
// otherwise deletes at once. A deletion first reads the record again: one that is no longer
// the record shown is not deleted, and the walk of its base ends. A dry run shows the hit as
// AUTO would, under its own title, and deletes nothing. Returns with the hit flags cleared, or
// not at all after ESC.
void reportMatch();

}  // namespace postsift
