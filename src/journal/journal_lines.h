// The lines of a journal (DELETED.LOG, or a copy of some of its lines) and of a dry run's list
// of hits, as the undelete and the deletion of a list read them: through the one journal
// reader, one line at a time, each line told as blank, understood or not understood.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bbs/header_file.h"
#include "journal/deletion_log.h"
#include "journal/journal_reader.h"

namespace postsift {

// A line as read: blank, understood, or not understood and why.
struct Reading {
  bool blank = false;
  std::optional<DeletionEntry> entry;
  std::string problem;
};

// What `line` holds. A UTF-8 byte order mark before the first line is no part of it.
Reading understood(JournalLine& line);

// The next line of `journal`; false at its end. A break ends the run here, also where a
// stretch of lines gives no output; a failing read ends it with that read's error.
bool nextLine(JournalReader& journal, JournalLine& line);

// A file saved as UTF-16 (Notepad's "Unicode") is refused before anything is done, none of its
// lines would be understood: its line on standard error says that `nothingDone` ("nothing was
// restored") and how to save it, and the run ends with exit code 10. Otherwise the journal is
// read again from its first line.
void refuseUtf16(JournalReader& journal, const std::string& path, std::string_view nothingDone);

// Opens the journal the command line gave (`given`; DELETED.LOG when it gave none) as
// refuseUtf16 takes it; its path. DELETED.LOG is read from the disk; a journal of one's own may
// come from a pipe, which is held. A failing open ends the run with its error.
std::string openGivenJournal(JournalReader& journal, const std::string& given,
                             std::string_view nothingDone);

// Why a line's record is left alone, for what the header file's change found there
// (kChangedSince, kRecordGone, kReplacedMeanwhile or kLinkedOut); `since` is what the line was
// written for ("deleted", "listed").
std::string leftAloneText(HeaderChange found, std::string_view since);
// What a failing change of the header file is told as: its write made but not confirmed, the
// write failed, or a look before it failed.
std::string_view changeFailureText(HeaderChange found, const platform::FileStatus& failure);

// What a person reads of a line: where the message was and what it was ("base #2 General
// message #17 (From JOE SMITH, Subject "Cheap CASINO night")").
std::string described(const DeletionEntry& e);

}  // namespace postsift
