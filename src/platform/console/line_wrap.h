// A line of text broken at its blanks to fit a width, for what the terminal shows below the
// screen: the screen itself wraps at column 80, in the middle of a word.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace postsift::platform {

// `text` (UTF-8, one column a character) as lines of at most `columns` characters, broken
// where it has a blank; a word longer than a line is broken where the line ends. Blanks at a
// break are dropped.
std::vector<std::string> wrapAtBlanks(std::string_view text, std::size_t columns);

// Lines as a terminal or a console `columns` wide shows them below the finished screen: each
// broken at its blanks to one column less than that (a character in the last column leaves some
// terminals' cursor waiting at the edge), every line ended by CR LF. A transcript keeps such a
// line whole, for grep.
std::string belowTheScreen(const std::vector<std::string>& lines, int columns);
// `below` (lines ended by CR LF, as belowTheScreen gives them) with `line` after them, whole: a
// command broken across lines would be pasted as two.
std::string withLineBelow(std::string_view below, std::string_view line);

}  // namespace postsift::platform
