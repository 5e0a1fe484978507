// A base's header file (.hdr) and text file (.dat): the walk over its headers, the text lines
// of one message, and the deletion mark written back in place.
#pragma once

namespace postsift {

// Walks every header of the base in `boardState.baseRecord`.
void scanBase();
// Reads the current message's text lines and hands each to the word test, until the text is
// counted out or a line made a report. A text size of 0 reads nothing: the subject is tested
// against an empty line.
void scanMessageText();
// Reads one line (a length byte and that many characters) into `boardState.textLine`.
void readTextLine();
// Marks the current message deleted on disk and reloads its header.
void markDeleted();
// Closes every file of the run, ignoring every outcome.
void closeAllFiles();

}  // namespace postsift
