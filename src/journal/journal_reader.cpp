#include "journal/journal_reader.h"

#include <algorithm>

namespace postsift {

namespace {
constexpr std::size_t kChunk = 64 * 1024;
}  // namespace

platform::FileStatus JournalReader::open(platform::GivenPath path, bool pipes,
                                         platform::LastLink lastLink) {
  buffer_.resize(kChunk);
  bufferStart_ = 0;
  at_ = filled_ = 0;
  number_ = 0;
  if (platform::FileStatus opened = file_.open(
          path, 1, platform::FileAccess::kReadOnly,
          pipes ? platform::FileKinds::kNoDevice : platform::FileKinds::kRegularOnly, lastLink);
      opened.failed())
    return opened;
  // A pipe is read to its end here, within the file layer's bound.
  return file_.size(size_);
}

void JournalReader::close() {
  // Only read: a failed close loses nothing.
  if (file_.isOpen()) (void)file_.close();
}

void JournalReader::restart() {
  bufferStart_ = 0;
  at_ = filled_ = 0;
  number_ = 0;
}

platform::FileStatus JournalReader::fill() {
  bufferStart_ += filled_;
  at_ = filled_ = 0;
  const std::size_t want =
      static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size_ - bufferStart_));
  if (want == 0) return {};
  if (platform::FileStatus read = file_.readAt(bufferStart_, buffer_.data(), want); read.failed())
    return read;
  filled_ = want;
  return {};
}

platform::FileStatus JournalReader::next(JournalLine& line, bool& ended) {
  line.text.clear();
  line.tooLong = false;
  line.unended = false;
  line.number = number_ + 1;
  ended = false;
  for (;;) {
    if (at_ == filled_) {
      if (platform::FileStatus read = fill(); read.failed()) return read;
      if (filled_ == 0) break;  // the end of the journal
    }
    const char* from = buffer_.data() + at_;
    const char* to = buffer_.data() + filled_;
    const char* stop = std::find_if(from, to, [](char c) { return c == '\n' || c == '\r'; });
    const std::size_t room = kLongestJournalLine - line.text.size();
    const std::size_t taken = std::min(room, static_cast<std::size_t>(stop - from));
    line.text.append(from, taken);
    if (static_cast<std::size_t>(stop - from) > room) line.tooLong = true;
    at_ = static_cast<std::size_t>(stop - buffer_.data());
    if (stop == to) continue;
    ++at_;
    // The LF after a CR belongs to its line end, also where the CR ends a chunk.
    if (*stop == '\r') {
      if (at_ == filled_) {
        if (platform::FileStatus read = fill(); read.failed()) return read;
      }
      if (at_ < filled_ && buffer_[at_] == '\n') ++at_;
    }
    ++number_;
    return {};
  }
  // Bytes after the last line end are a line too.
  if (line.text.empty() && !line.tooLong) {
    ended = true;
    return {};
  }
  line.unended = true;
  ++number_;
  return {};
}

}  // namespace postsift
