// DELETED.LOG, or a copy of some of its lines, read one line at a time in flat memory: a
// journal of a gigabyte takes no more than one of a kilobyte. Every byte is text: a Ctrl-Z is
// a byte of its line, never the end (a DOS `copy /a` leaves one, and later runs append after
// it). A line ends at LF, CR LF or a lone CR.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/files.h"

namespace postsift {

// The longest journal line taken, in bytes: far beyond any line a run writes.
inline constexpr std::size_t kLongestJournalLine = 16384;

struct JournalLine {
  long number = 0;       // from 1, as an editor counts them
  std::string text;      // without its line end, at most kLongestJournalLine bytes
  bool tooLong = false;  // it went on past kLongestJournalLine bytes
  bool unended = false;  // the file ends inside it: no line end follows it
};

class JournalReader {
 public:
  // Opens `path` for reading: a regular file, or (with `pipes`) a pipe, read through once; a
  // device or a directory is refused (5). The journal is read as it stands now: what is
  // appended after the open is not read. A link in its place is taken as `lastLink` says.
  platform::FileStatus open(platform::GivenPath path, bool pipes,
                            platform::LastLink lastLink = platform::LastLink::kFollow);
  void close();
  // The next line; `ended` when there is none left. A failing read is that read's error.
  platform::FileStatus next(JournalLine& line, bool& ended);
  // Reads again from the first line.
  void restart();
  // The bytes it holds, as opened.
  std::uint64_t size() const { return size_; }

 private:
  platform::FileStatus fill();

  platform::DataFile file_;
  std::uint64_t size_ = 0;
  std::uint64_t bufferStart_ = 0;  // where buffer_[0] is in the file
  std::size_t at_ = 0;             // the next byte of buffer_ to take
  std::size_t filled_ = 0;
  std::vector<char> buffer_;
  long number_ = 0;  // of the line given last
};

}  // namespace postsift
