// The runs of a journal, read in one pass and kept as one small record each, whatever the
// number of their lines: what `--undelete --list` shows and what `--undelete --run` chooses
// from. A journal of two million runs takes a few tens of megabytes; its lines take nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "journal/journal_reader.h"

namespace postsift {

enum class RunKind : std::uint8_t {
  kDeletion,  // a scan's or --delete's: its lines can be set back
  kUndelete,  // an undelete's record of what it set back
  kHits,      // a dry run's list of hits: nothing was deleted by it
};

// One run as it is told, made from its record when asked for.
struct RunView {
  std::string id;  // the run's id as its lines hold it, without the mark of its kind
  RunKind kind = RunKind::kDeletion;
  long lines = 0;
  std::vector<std::pair<std::uint32_t, std::string>> bases;  // number and name, in order
  std::string first, last;                                   // the times of its lines
  // A deletion run: how many of its lines undeletes set back, by how many runs, and when and by
  // which run the last of them was.
  long setBack = 0;
  long setBackRuns = 0;
  std::string lastSetBackAt, lastSetBackBy;
  // An undelete: how many runs it set lines of back, and the first of them.
  long runsSetBack = 0;
  std::string setBackOf;
};

class RunIndex {
 public:
  // Reads `journal` from its first line to its end, once.
  void read(JournalReader& journal);

  // The runs, oldest first by the start each id names; runs of one moment as the journal has
  // them.
  std::size_t size() const { return records_.size(); }
  RunKind kindOf(std::size_t run) const;
  // The run's id as its lines hold it, without the mark of its kind.
  std::string idOf(std::size_t run) const;
  long linesOf(std::size_t run) const;
  RunView view(std::size_t run) const;

  long understoodLines() const { return understood_; }
  long notUnderstood() const { return notUnderstood_; }
  long firstNotUnderstood() const { return firstNotUnderstood_; }

  // An id as a record holds it: its start time packed into digits with the form and the kind
  // beside them, and its process id; an id in no usual form is kept in the arena.
  struct PackedId {
    std::uint64_t start = 0;
    std::uint32_t pid = 0;
  };

 private:
  struct Record {
    std::uint64_t start = 0;
    std::uint32_t pid = 0;
    std::uint32_t lines = 0;
    std::uint32_t firstAt = 0, lastAt = 0;  // packed times
    std::uint32_t bases = 0;                // an interned set of bases
    std::uint32_t order = 0;                // the stretch it was first seen in
  };
  struct SetBack {
    PackedId by, of;  // the undelete, and the deletion run it set back
    std::uint32_t lines = 0;
    std::uint32_t lastAt = 0;
  };
  struct Summary {
    std::size_t run = 0;
    long setBack = 0, setBackRuns = 0;
    std::uint32_t lastAt = 0;
    PackedId lastBy;
    long runsSetBack = 0;
    PackedId firstOf;
  };

  PackedId pack(const std::string& id, RunKind kind);
  std::string idText(PackedId id) const;
  std::string keyText(PackedId id) const;
  int compareKeys(PackedId a, PackedId b) const;
  bool sameId(PackedId a, PackedId b) const;
  int compareIds(PackedId a, PackedId b) const;
  std::uint32_t packTime(const std::string& time);
  std::string timeText(std::uint32_t time) const;
  bool earlier(std::uint32_t a, std::uint32_t b) const;
  std::uint32_t withBase(std::uint32_t set, std::uint32_t base);
  std::size_t find(PackedId id) const;
  void settle();

  std::deque<Record> records_;
  std::string arena_;
  PackedId lastOdd_[2];
  std::vector<std::string> oddTimes_;
  std::map<std::string, std::uint32_t> oddTimeIndex_;
  std::vector<std::pair<std::uint32_t, std::string>> bases_;
  std::map<std::pair<std::uint32_t, std::string>, std::uint32_t> baseIndex_;
  std::vector<std::vector<std::uint32_t>> baseSets_;
  std::map<std::vector<std::uint32_t>, std::uint32_t> baseSetIndex_;
  std::vector<SetBack> setBacks_;
  std::vector<Summary> summaries_;  // by run
  long understood_ = 0, notUnderstood_ = 0, firstNotUnderstood_ = 0;
};

}  // namespace postsift
