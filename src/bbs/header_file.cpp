#include "bbs/header_file.h"

#include <algorithm>

#include "bbs/records.h"

namespace postsift {

namespace {

namespace h = layout::header;

std::uint64_t recordOffset(std::uint64_t index) {
  return index * h::kSize;
}

// The status byte is the board's to change meanwhile; any other byte is another message, or the
// same one edited after it was judged.
std::function<bool(const HeaderBytes&)> sameButStatus(const HeaderBytes& judged) {
  return [&judged](const HeaderBytes& record) {
    for (std::size_t i = 0; i < record.size(); ++i) {
      if (i != h::kStatusOffset && record[i] != judged[i]) return false;
    }
    return true;
  };
}

}  // namespace

platform::FileStatus HeaderFile::note(platform::GivenPath path, NotedHeader& noted) {
  noted = {};
  platform::DataFile file;
  const platform::FileStatus opened =
      file.open(path, h::kSize, platform::FileAccess::kReadOnly, platform::FileKinds::kRegularOnly,
                platform::LastLink::kRefuse);
  // A link out of the board: known by the file it leads to, never opened as the board's.
  if (opened.failure.refusedLink) {
    noted.linkedOut = true;
    return platform::identifyPath(path, noted.identity);
  }
  if (opened.failed()) return opened;
  const platform::FileStatus identified = file.identity(noted.identity);
  (void)file.close();
  return identified;
}

platform::FileStatus HeaderFile::open(platform::GivenPath path, platform::FileAccess access,
                                      const NotedHeader* noted) {
  refused_.reset();
  noted_.reset();
  if (file_.isOpen()) (void)file_.close();
  if (noted != nullptr && noted->linkedOut) {
    refused_ = HeaderChange::kLinkedOut;
    return {};
  }
  platform::FileStatus opened =
      file_.open(path, h::kSize, access, platform::FileKinds::kAny, platform::LastLink::kRefuse);
  // A link where the board's header file was: another file has taken its place.
  if (noted != nullptr && opened.failure.refusedLink) {
    refused_ = HeaderChange::kReplacedMeanwhile;
    return {};
  }
  if (opened.failed() || noted == nullptr) return opened;
  // The scan's own open is the file first taken: the file held open is it, as long as it is
  // held. Opened again for a line, it must be the file noted when the board was listed.
  noted_ = noted->identity;
  platform::FileIdentity held;
  if (platform::FileStatus identified = file_.identity(held); identified.failed()) {
    (void)file_.close();
    return identified;
  }
  if (!(held == *noted_)) {
    (void)file_.close();
    refused_ = HeaderChange::kReplacedMeanwhile;
  }
  return {};
}

platform::FileStatus HeaderFile::close() {
  refused_.reset();
  return file_.close();
}

platform::FileStatus HeaderFile::size(std::uint64_t& records) {
  return file_.size(records);
}

platform::FileStatus HeaderFile::readIfThere(std::uint64_t index, HeaderBytes& record,
                                             bool& there) {
  there = false;
  if (platform::FileStatus sought = file_.seek(static_cast<std::uint32_t>(index)); sought.failed())
    return sought;
  return file_.readIfThere(record.data(), there);
}

platform::FileStatus HeaderFile::markDeleted(std::uint64_t index, const HeaderBytes& judged,
                                             std::uint64_t leastRecords, HeaderChange& outcome,
                                             HeaderBytes& now) {
  return change(index, leastRecords, sameButStatus(judged), true, false, outcome, now);
}

platform::FileStatus HeaderFile::checkJudged(std::uint64_t index, const HeaderBytes& judged,
                                             std::uint64_t leastRecords, HeaderChange& outcome,
                                             HeaderBytes& now) {
  return change(index, leastRecords, sameButStatus(judged), true, true, outcome, now);
}

platform::FileStatus HeaderFile::clearDeleted(std::uint64_t index, std::uint64_t check,
                                              bool readOnly, HeaderChange& outcome,
                                              HeaderBytes* found) {
  HeaderBytes now{};
  const auto passes = [check](const HeaderBytes& record) { return recordCheck(record) == check; };
  return change(index, index + 1, passes, false, readOnly, outcome,
                found != nullptr ? *found : now);
}

platform::FileStatus HeaderFile::setDeleted(std::uint64_t index, std::uint64_t check, bool readOnly,
                                            HeaderChange& outcome, HeaderBytes* found) {
  HeaderBytes now{};
  const auto passes = [check](const HeaderBytes& record) { return recordCheck(record) == check; };
  return change(index, index + 1, passes, true, readOnly, outcome, found != nullptr ? *found : now);
}

// One look at the file and the record, then the one-byte write: nothing else happens between
// the compare and the write, no output, no wait and no other file's operation. After it, the
// record read back and the file's name looked at once more, so that a change made meanwhile is
// never told as made.
platform::FileStatus HeaderFile::change(std::uint64_t index, std::uint64_t leastRecords,
                                        const std::function<bool(const HeaderBytes&)>& isTheRecord,
                                        bool setBit, bool readOnly, HeaderChange& outcome,
                                        HeaderBytes& now) {
  if (refused_) {
    outcome = *refused_;
    return {};
  }
  // A base packed by writing a new file and renaming it over the old one: the open file is the
  // old one, whose bytes may still match, and a bit set there would be lost. A file put in the
  // header's place is another file, whatever its bytes.
  bool named = false;
  if (platform::FileStatus identified = file_.pathStillNamesIt(named, noted_ ? &*noted_ : nullptr);
      identified.failed())
    return identified;
  if (!named) {
    outcome = HeaderChange::kReplacedMeanwhile;
    return {};
  }
  // Fewer records than there should be: the indices no longer name the messages they did.
  std::uint64_t records = 0;
  if (platform::FileStatus sized = file_.size(records); sized.failed()) return sized;
  if (records < std::max(leastRecords, index + 1)) {
    outcome = HeaderChange::kRecordGone;
    return {};
  }
  // A file cut since its size was taken reads short: the record is gone, which is no failure.
  bool there = false;
  if (platform::FileStatus read = readIfThere(index, now, there); read.failed()) return read;
  if (!there) {
    outcome = HeaderChange::kRecordGone;
    return {};
  }
  if (!isTheRecord(now)) {
    outcome = HeaderChange::kChangedSince;
    return {};
  }
  const std::uint8_t status = now[h::kStatusOffset];
  const bool isSet = (status & h::kDeletedBit) != 0;
  if (isSet == setBit) {
    outcome = HeaderChange::kAlreadyThat;
    return {};
  }
  if (readOnly) {
    outcome = HeaderChange::kWouldWrite;
    return {};
  }
  // Only the deleted bit: the rest of the status byte stays as the board left it.
  const std::uint8_t wanted =
      setBit ? static_cast<std::uint8_t>(status | h::kDeletedBit)
             : static_cast<std::uint8_t>(status & ~static_cast<std::uint8_t>(h::kDeletedBit));
  if (platform::FileStatus written =
          file_.writeAt(recordOffset(index) + h::kStatusOffset, &wanted, 1);
      written.failed())
    return written;
  // From here on a failure comes after the write: the caller may not take it for none.
  outcome = HeaderChange::kWritten;
  // Read back, as the record now stands: the header the run goes on with. Packed, cut or
  // edited right after the write, the record is another one now, and the bit went onto the one
  // compared: that one, as written, is the header.
  HeaderBytes back{};
  if (platform::FileStatus reread = readIfThere(index, back, there); reread.failed()) return reread;
  if (there && isTheRecord(back)) {
    // The board wrote the record back over ours at once, its old status with it: the message
    // is as it was.
    if (((back[h::kStatusOffset] & h::kDeletedBit) != 0) != setBit) {
      now = back;
      outcome = HeaderChange::kChangedSince;
      return {};
    }
    now = back;
  } else {
    now[h::kStatusOffset] = wanted;
  }
  // Renamed over since the first look, the file written is one the board no longer has: the
  // message there is not changed.
  if (platform::FileStatus identified = file_.pathStillNamesIt(named, noted_ ? &*noted_ : nullptr);
      identified.failed())
    return identified;
  if (!named) {
    outcome = HeaderChange::kReplacedMeanwhile;
    return {};
  }
  outcome = HeaderChange::kWritten;
  return {};
}

}  // namespace postsift
