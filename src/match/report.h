// The match report: the unwanted message shown in the work area, the ASK prompt, and the
// deletion.
#pragma once

namespace postsift {

// Shows the current hit; in ASK mode asks (Y deletes, ESC ends the run, any other key keeps),
// otherwise deletes at once. Returns with the hit flags cleared, or not at all after ESC.
void reportMatch();

}  // namespace postsift
