// KEEP.LOG in a run: read once at the start into a flat index of the messages kept, so that
// a scan looks a message up only where it would report it, and `--keep` knows what is kept
// already; and appended to, as DELETED.LOG is, by `--keep`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bbs/header_file.h"
#include "journal/board_headers.h"
#include "journal/keep_log.h"
#include "platform/files/files.h"

namespace postsift {

// The first line of KEEP.LOG that was not understood, and how many were not.
struct KeepListProblem {
  long line = 0;  // 0: every line was understood
  std::string why;
  long count = 0;

  // "KEEP.LOG line 7", and "not understood (why), and 2 more lines": how every command tells it.
  std::string place() const { return std::string(kKeepLogName) + " line " + std::to_string(line); }
  std::string words() const {
    std::string text = "not understood (" + why + ")";
    if (count > 1) text += ", and " + std::to_string(count - 1) + " more lines";
    return text;
  }
};

// Forgets the index of an earlier run in this process.
void resetKeepList();
// Reads KEEP.LOG in the current directory (a regular file, never through a link in its place;
// none there is an empty one) into the index; a line that is not understood is passed over and
// told in `problem`. A failing open or read ends the run with its error; a break ends it.
void loadKeepList(KeepListProblem& problem);
// Whether KEEP.LOG held a line understood.
bool keepListInUse();
// The bytes the index takes.
std::size_t keepListBytes();

// Whether a line of KEEP.LOG names the base of `baseFileName`.
bool keepListNamesBase(std::string_view baseFileName);
// Whether a line of KEEP.LOG has `key` (keptKey): only then is the text worth a look.
bool keepListMayHold(std::uint64_t key);
// Whether a line of KEEP.LOG, or one added in this run, is of the message of `key` and
// `textCheck`.
bool keepListHolds(std::uint64_t key, std::uint64_t textCheck);
// Takes the message in as kept for the rest of the run.
void holdInKeepList(std::uint64_t key, std::uint64_t textCheck);

// What `record`, as a look at a header file of the board's base `board` found it, is known by,
// its text read for the check.
platform::FileStatus readKeptMessage(const BoardHeader& board, const HeaderBytes& record,
                                     KeptMessage& message);

// Opens KEEP.LOG for appending as DELETED.LOG is (created when missing, its owner's alone; a
// link, a device, a pipe or a directory refused); a failure ends the run with the open's error.
void openKeepLog();
// Writes `lines`, whole lines that formatKeepLine made, in one append forced to disk.
platform::FileStatus keepLines(std::string_view lines);
// Closes KEEP.LOG, ignoring the outcome: every line is on the disk already.
void closeKeepLog();

}  // namespace postsift
