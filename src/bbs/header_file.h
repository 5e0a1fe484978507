// A base's header file (.hdr), and the one place where a header record is ever written: the
// deleted bit of its status byte, set for a deletion and cleared for an undelete. Every change
// is one call that looks at the file and the record again right before its one-byte write, with
// nothing in between, so that the bit lands only on the record just compared.
//
// And only in the board's own file: a header file is opened only where its path's last
// component is no link (a link out of the board is refused, however it came there), and the
// file is the one first taken for it, by its identity: by the scan when it opens the header for
// the base's walk, by the list of the board's header files when a run acts on the lines of a
// journal. Every later open, and the looks before and after each write, must find that file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "bbs/layout.h"
#include "platform/files/files.h"

namespace postsift {

using HeaderBytes = std::array<std::uint8_t, layout::header::kSize>;

// What a change of a record's deleted bit, or a look that writes nothing, found and did.
enum class HeaderChange {
  kWritten,            // the bit was written and read back so
  kWouldWrite,         // a look: the record is the one, and its bit would be written
  kAlreadyThat,        // the bit was as asked already: nothing was written
  kChangedSince,       // the record is another one now (packed or edited): nothing was written
  kRecordGone,         // the file no longer holds the record, or fewer records than it should
  kReplacedMeanwhile,  // the path names another file now, or none
  kLinkedOut,          // the path is a link (out of the board) where the header was noted:
                       // nothing was opened
};

// What was noted of a header file when the board's header files were listed, for every later
// open of it to hold against: the file its path named, and whether that path was a link there
// (then the identity is the one of the file it leads to, so that a line naming that file is
// known for the board's all the same, and left alone).
struct NotedHeader {
  platform::FileIdentity identity;
  bool linkedOut = false;
};

// The record is the one the caller had (written, would be, or already as asked).
inline bool foundTheRecord(HeaderChange change) {
  return change == HeaderChange::kWritten || change == HeaderChange::kWouldWrite ||
         change == HeaderChange::kAlreadyThat;
}

class HeaderFile {
 public:
  // Notes what the header file `path` is now, as a regular file only; its failure otherwise.
  static platform::FileStatus note(platform::GivenPath path, NotedHeader& noted);
  // Opens `path` (a link as its last component is refused, error 5): the file opened is the one
  // every look holds it to. With `noted`, the file must be the one noted: one that is another,
  // or a link now, is closed again, and the open succeeds with nothing open, so that every
  // change of it finds kReplacedMeanwhile (kLinkedOut for a link noted so) and writes nothing.
  platform::FileStatus open(platform::GivenPath path, platform::FileAccess access,
                            const NotedHeader* noted = nullptr);
  platform::FileStatus close();
  bool isOpen() const { return file_.isOpen(); }
  // Whole records in the file.
  platform::FileStatus size(std::uint64_t& records);
  // Reads record `index`; `there` is clear when the file now ends before the record does.
  platform::FileStatus readIfThere(std::uint64_t index, HeaderBytes& record, bool& there);
  // Where the file was opened on this host.
  std::string hostPath() const { return file_.hostPath(); }

  // Looks, in this order: the path still names the open file, which is the file first taken
  // for it, the file holds at least
  // `leastRecords` records and record `index`, and the record is `judged` in every byte but its
  // status byte. Then sets the deleted bit of the status byte as it is on disk now (the board's
  // own bits kept), and reads the record back into `now`. A failing file operation is its
  // failure; `outcome` is then kWritten when it came after the write was made (the bit may be on
  // the disk), and otherwise of no use.
  platform::FileStatus markDeleted(std::uint64_t index, const HeaderBytes& judged,
                                   std::uint64_t leastRecords, HeaderChange& outcome,
                                   HeaderBytes& now);
  // The same looks, and nothing written: kWouldWrite when markDeleted would set the bit now,
  // with `now` the record as it is.
  platform::FileStatus checkJudged(std::uint64_t index, const HeaderBytes& judged,
                                   std::uint64_t leastRecords, HeaderChange& outcome,
                                   HeaderBytes& now);
  // The same for an undelete: the record must pass `check` (recordCheck of the record as it was
  // deleted), and its deleted bit is cleared. With `readOnly`, nothing is written and a record
  // that would be restored is kWouldWrite. `found`, when given, gets the record as it was found
  // (of use where the record is the one: written, would be, or already as asked).
  platform::FileStatus clearDeleted(std::uint64_t index, std::uint64_t check, bool readOnly,
                                    HeaderChange& outcome, HeaderBytes* found = nullptr);
  // The same for the deletion of a listed message: the record must pass `check` (recordCheck of
  // the record as it was listed), and its deleted bit is set.
  platform::FileStatus setDeleted(std::uint64_t index, std::uint64_t check, bool readOnly,
                                  HeaderChange& outcome, HeaderBytes* found = nullptr);

 private:
  platform::FileStatus change(std::uint64_t index, std::uint64_t leastRecords,
                              const std::function<bool(const HeaderBytes&)>& isTheRecord,
                              bool setBit, bool readOnly, HeaderChange& outcome, HeaderBytes& now);

  platform::DataFile file_;
  // The file noted for the header, when it was opened for one; the scan's is the file held.
  std::optional<platform::FileIdentity> noted_;
  // Why nothing was opened for the file noted: what every change then finds.
  std::optional<HeaderChange> refused_;
};

}  // namespace postsift
