// The scan's look at KEEP.LOG: a message about to be reported that a line of KEEP.LOG keeps
// is not reported, asked about, deleted or listed.
#pragma once

namespace postsift {

// Whether the current message (`boardState.header`, judged a hit) is held back: kept by a line
// of KEEP.LOG, or possibly kept and its text not readable to tell (told on standard error; the
// search is then incomplete). Looked up only when KEEP.LOG names its base, and its text read
// only when its names, subject and text size are those of a line. A message held back is
// counted, its hit flags cleared, and nothing more of it is judged.
bool heldByKeepList();

}  // namespace postsift
