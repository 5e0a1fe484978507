// Reparse points: which of them are links that an open taking none refuses, and where such a
// link points.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>

namespace postsift::platform::windows {

// What an entry with these attributes and reparse tag is to an open that takes no link: the
// kind of link to refuse ("a symbolic link", "a junction"), or none for a file to open as such
// (no reparse point, or one of another kind: a deduplicated file, a cloud placeholder).
std::optional<std::string> refusedLinkKind(DWORD attributes, DWORD reparseTag);

// Where the reparse data of a symbolic link or junction (as FSCTL_GET_REPARSE_POINT gives it)
// points: its print name, else its substitute name, in UTF-8; "?" when it holds neither.
std::string reparseTarget(const void* data, std::size_t bytes);

}  // namespace postsift::platform::windows
