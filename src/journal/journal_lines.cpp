/*
 * Reads a journal line by line for the runs that act on it, and words what they report.
 * openGivenJournal opens the file, looks at its first line for a UTF-16 mark and starts again, so
 * that the caller's first nextLine still gets line one. understood then makes of each line a
 * blank, an entry or a problem. A failed open or read ends the run, while a line that is not
 * understood is only handed back with its problem.
 */
#include "journal/journal_lines.h"

#include "exit/error_texts.h"
#include "platform/core/break_flag.h"
#include "platform/core/run_end.h"
#include "platform/files/files.h"
#include "platform/host/run_process.h"
#include "text/diagnostic_line.h"

namespace postsift {

namespace {
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
}  // namespace

// Changes `line` itself when it takes the mark off; this comes before the test for blanks, so a
// file with nothing but the mark reads as a blank line.
Reading understood(JournalLine& line) {
  Reading r;
  if (line.number == 1 && line.text.starts_with(kByteOrderMark))
    line.text.erase(0, kByteOrderMark.size());
  // Tested before the parse, so that a line over the limit is neither parsed nor taken for a blank
  // one.
  if (line.tooLong) {
    r.problem = "longer than " + std::to_string(kLongestJournalLine) + " bytes";
    return r;
  }
  // A line of blanks stands for nothing, as an empty one; so does the Ctrl-Z that a DOS
  // `copy /a` leaves at a file's end, standing on a line of its own.
  r.blank = line.text.find_first_not_of(" \t\x1A") == std::string::npos;
  if (!r.blank) r.entry = parseDeletionLine(line.text, &r.problem);
  return r;
}

bool nextLine(JournalReader& journal, JournalLine& line) {
  platform::checkBreak();
  bool ended = false;
  platform::ioCheck(journal.next(line, ended));
  return !ended;
}

std::string leftAloneText(HeaderChange found, std::string_view since) {
  switch (found) {
    case HeaderChange::kRecordGone:
      return "record gone (the file is shorter), left alone";
    case HeaderChange::kReplacedMeanwhile:
      return "header file replaced meanwhile, left alone";
    case HeaderChange::kLinkedOut:
      return "a link out of the board, left alone";
    default:
      return "changed since it was " + std::string(since) + " (packed or edited), left alone";
  }
}

std::string_view changeFailureText(HeaderChange found, const platform::FileStatus& failure) {
  // After the write, the bit may have changed on the disk, but nothing confirms it.
  if (found == HeaderChange::kWritten) return "written, not confirmed";
  // A failure of any operation but the write is worded as one of reading.
  return failure.failure.operation == platform::FileOperation::kWrite ? "write failed"
                                                                      : "cannot read";
}

std::string openGivenJournal(JournalReader& journal, const std::string& given,
                             std::string_view nothingDone) {
  const std::string path = given.empty() ? std::string(kDeletionLogName) : given;
  platform::ioCheck(journal.open(path, !given.empty()));
  refuseUtf16(journal, path, nothingDone);
  return path;
}

void refuseUtf16(JournalReader& journal, const std::string& path, std::string_view nothingDone) {
  JournalLine first;
  // The mark in either byte order, FF FE or FE FF; an empty file has no first line and passes.
  if (nextLine(journal, first) &&
      (first.text.starts_with("\xFF\xFE") || first.text.starts_with("\xFE\xFF"))) {
    platform::reportDiagnostic(DiagnosticLine("postsift: ")
                                   .host(path)
                                   .program(" is UTF-16 text (Notepad's \"Unicode\"); ")
                                   .program(nothingDone)
                                   .program(". Save it as UTF-8 or ANSI and run again."));
    platform::haltProcess(kExitIncomplete);
  }
  // Without this the line read above would be lost to the caller.
  journal.restart();
}

// The entry holds raw bytes, so its texts are escaped again before they are shown: an ESC in a
// subject appears as \x1B.
std::string described(const DeletionEntry& e) {
  return "base #" + std::to_string(e.baseNumber) + " " + escapeField(e.baseName) + " message #" +
         std::to_string(e.messageNumber) + " (From " + escapeField(e.from) + ", Subject \"" +
         escapeField(e.subject) + "\")";
}

}  // namespace postsift
