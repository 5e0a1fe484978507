// The check of a message's text as the walk reads it, for a message known by what it is rather
// than where it is: a pack moves its text, an edit changes it.
#pragma once

#include <cstdint>

#include "platform/files/files.h"

namespace postsift {

// The FNV-1a of the text lines (each line's length byte and its characters) that a walk reads
// for a header of `textPointer` and `textSize` from the text file `textPath`: every line until
// the text size is counted out, none for a size of 0. A file that ends before the last line
// does fails as the walk's read would (error 100); nothing is kept open.
platform::FileStatus readTextCheck(platform::GivenPath textPath, std::uint32_t textPointer,
                                   std::uint16_t textSize, std::uint64_t& check);
// The same through `file`, the text file open already (the walk's, while it reads the text).
platform::FileStatus readTextCheck(platform::DataFile& file, std::uint32_t textPointer,
                                   std::uint16_t textSize, std::uint64_t& check);

}  // namespace postsift
