/*
 * Turns journal lines into sorted run records that are then asked for by index. read() packs the
 * run id and time of each understood line into integers, adds the line to a recent record or opens
 * a new one, and notes what undeletes set back. settle() then merges the stretches of one run,
 * sorts by start and sums up the notes by run. view() and the other queries unpack the integers
 * into text again. The integers have meaning only beside this object's arena and tables, and the
 * searches in find() and view() need the order that settle() leaves.
 */
#include "journal/run_index.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string_view>
#include <tuple>

#include "journal/deletion_log.h"
#include "journal/journal_lines.h"
#include "journal/run_id.h"

namespace postsift {

namespace {

// A packed start: the digits of its time (to the millisecond, 17 of them at most), then two
// bits of form and two of kind.
constexpr int kFormShift = 57;
constexpr int kKindShift = 59;
// The largest time, seventeen nines, is below 2^57 (144115188075855872), so the digits never reach
// the form bits.
constexpr std::uint64_t kDigits = (std::uint64_t{1} << kFormShift) - 1;
// compareIds() orders by these values before it looks at the time.
enum Form : std::uint64_t {
  kMillis = 0,   // "2027-01-03 04:00:01.237 pid 4242"
  kSeconds = 1,  // an older journal's "2026-12-24 03:00:12 pid 77"
  kOdd = 2,      // anything else, kept whole in the arena
};

Form formOf(RunIndex::PackedId id) {
  // The mask drops the kind, which lies above the form.
  return static_cast<Form>((id.start >> kFormShift) & 3);
}
std::uint64_t kindBitsOf(RunIndex::PackedId id) {
  return id.start >> kKindShift;
}

// `count` decimal digits of `text` from `at`.
bool digitsAt(std::string_view text, std::size_t at, std::size_t count, std::uint64_t& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  return true;
}

// "YYYY-MM-DD HH:MM:SS" from `at`, as the digits YYYYMMDDHHMMSS.
bool secondsAt(std::string_view text, std::size_t at, std::uint64_t& digits) {
  static constexpr std::string_view kForm = "dddd-dd-dd dd:dd:dd";
  // Checked first, so that the loop below stays inside the text.
  if (at + kForm.size() > text.size()) return false;
  digits = 0;
  for (std::size_t i = 0; i < kForm.size(); ++i) {
    const char c = text[at + i];
    if (kForm[i] == 'd') {
      if (c < '0' || c > '9') return false;
      // Only the shape is checked, not the ranges: "2027-13-45 99:00:00" passes as 20271345990000.
      // For an id that is enough, since the same digits are written back; packTime() checks the
      // ranges itself.
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    } else if (c != kForm[i]) {
      return false;
    }
  }
  return true;
}

// Undoes secondsAt() by powers of ten: 20270103040001 / 10^10 is 2027, / 10^8 % 100 is 01, and so
// on down to the seconds, % 100.
std::string secondsText(std::uint64_t digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%04llu-%02llu-%02llu %02llu:%02llu:%02llu",
                static_cast<unsigned long long>(digits / 10000000000ULL),
                static_cast<unsigned long long>(digits / 100000000ULL % 100),
                static_cast<unsigned long long>(digits / 1000000ULL % 100),
                static_cast<unsigned long long>(digits / 10000ULL % 100),
                static_cast<unsigned long long>(digits / 100ULL % 100),
                static_cast<unsigned long long>(digits % 100));
  return text;
}

// Days from 1970-01-01 of a date of the Gregorian calendar, and back.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day comes last, where it shifts no other month.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Traced for 1970-01-01: y is 1969, era 4, yoe 369, doy 306 and doe 135080, so 4 * 146097 +
  // 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
std::uint64_t civilDigits(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  // The corrections take the leap days out before the division. Without them day 1460, the leap
  // day that ends the fourth year, would give year 4; with them it is 1459 / 365 = 3.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
  return (static_cast<std::uint64_t>(y) * 100 + m) * 100 + d;
}

// A packed time below this is seconds from 1970 (to 2097); from it on, a time in no usual form.
constexpr std::uint32_t kOddTime = 0xF0000000;
// The last second of 2096 is 4007836799, below kOddTime (4026531840). That limit falls within
// 2097, so the whole of that year is left to the odd times.
constexpr std::uint64_t kLastYear = 2096;

}  // namespace

// Packs an id so that idText() gives back exactly the same text. Whatever the two usual forms
// could not restore goes into the arena whole.
RunIndex::PackedId RunIndex::pack(const std::string& id, RunKind kind) {
  const std::uint64_t kindBits = static_cast<std::uint64_t>(kind) << kKindShift;
  const std::string_view text = id;
  std::uint64_t seconds = 0, millis = 0, pid = 0;
  std::size_t at = 19;
  Form form = kSeconds;
  bool usual = secondsAt(text, 0, seconds);
  if (usual && at < text.size() && text[at] == '.') {
    usual = digitsAt(text, at + 1, 3, millis);
    // Past the point and three digits, from 19 to 23, where " pid " has to follow.
    at += 4;
    form = kMillis;
  }
  constexpr std::string_view kPid = " pid ";
  usual = usual && text.substr(std::min(at, text.size())).starts_with(kPid);
  at += kPid.size();
  // The process id as the run wrote it: its digits alone, no leading zero.
  const std::size_t digits = usual ? text.size() - at : 0;
  // "pid 007" would come back as "pid 7", and a number above 32 bits would be cut, so both make
  // the id odd.
  usual = usual && digits >= 1 && digits <= 10 && (digits == 1 || text[at] != '0') &&
          digitsAt(text, at, digits, pid) && pid <= std::numeric_limits<std::uint32_t>::max();
  if (usual) {
    // "2027-01-03 04:00:01.237" becomes 20270103040001237. The form to the second has millis 0 and
    // ends in 000, so both forms compare as numbers.
    return {kindBits | (std::uint64_t{form} << kFormShift) | (seconds * 1000 + millis),
            static_cast<std::uint32_t>(pid)};
  }
  // The same odd id line after line is kept once.
  for (std::size_t i = 0; i < 2; ++i) {
    const PackedId& last = lastOdd_[i];
    // A start of 0 marks an unused slot: an odd id has its form bit set and is never 0.
    if (last.start != 0 && kindBitsOf(last) == static_cast<std::uint64_t>(kind) &&
        idText(last) == id)
      return last;
  }
  // For an odd id the digits are its offset in the arena and `pid` is its length. The offset must
  // be taken before the text is appended.
  const PackedId odd{kindBits | (std::uint64_t{kOdd} << kFormShift) | arena_.size(),
                     static_cast<std::uint32_t>(id.size())};
  arena_ += id;
  // An undelete's line packs two ids, its own and that of the run it set back; two slots remember
  // both from one line to the next.
  lastOdd_[1] = lastOdd_[0];
  lastOdd_[0] = odd;
  return odd;
}

std::string RunIndex::idText(PackedId id) const {
  const std::uint64_t digits = id.start & kDigits;
  switch (formOf(id)) {
    case kMillis: {
      char millis[8];
      std::snprintf(millis, sizeof millis, ".%03u", static_cast<unsigned>(digits % 1000));
      return secondsText(digits / 1000) + millis + " pid " + std::to_string(id.pid);
    }
    case kSeconds:
      return secondsText(digits / 1000) + " pid " + std::to_string(id.pid);
    default:
      return arena_.substr(digits, id.pid);
  }
}

std::string RunIndex::keyText(PackedId id) const {
  // An odd id whose escaped text begins with a time sorts by that time; any other has an empty key
  // and comes before all dated runs.
  if (formOf(id) == kOdd) return runStartKey(escapeField(idText(id)));
  char millis[8];
  std::snprintf(millis, sizeof millis, ".%03u", static_cast<unsigned>((id.start & kDigits) % 1000));
  return secondsText((id.start & kDigits) / 1000) + millis;
}

int RunIndex::compareKeys(PackedId a, PackedId b) const {
  if (formOf(a) != kOdd && formOf(b) != kOdd) {
    // "04:00:01" and "04:00:01.000" of one day are equal here although their ids differ; sameId()
    // tells them apart.
    const std::uint64_t x = a.start & kDigits, y = b.start & kDigits;
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  return keyText(a).compare(keyText(b));
}

// An order for bringing equal ids together, not one of time: form and kind are compared before the
// start.
int RunIndex::compareIds(PackedId a, PackedId b) const {
  const auto bits = [](PackedId id) { return id.start >> kFormShift; };
  if (bits(a) != bits(b)) return bits(a) < bits(b) ? -1 : 1;
  // Offsets in the arena say nothing of the text, so the texts are compared.
  if (formOf(a) == kOdd) return idText(a).compare(idText(b));
  if (a.start != b.start) return a.start < b.start ? -1 : 1;
  if (a.pid != b.pid) return a.pid < b.pid ? -1 : 1;
  return 0;
}

bool RunIndex::sameId(PackedId a, PackedId b) const {
  if (a.start == b.start && a.pid == b.pid) return true;
  // The arena can hold one odd id more than once, so different offsets may still mean the same id.
  return formOf(a) == kOdd && compareIds(a, b) == 0;
}

std::uint32_t RunIndex::packTime(const std::string& time) {
  std::uint64_t digits = 0;
  if (time.size() == 19 && secondsAt(time, 0, digits)) {
    const std::uint64_t date = digits / 1000000, clock = digits % 1000000;
    const std::uint64_t year = date / 10000, month = date / 100 % 100, day = date % 100;
    const std::uint64_t hour = clock / 10000, minute = clock / 100 % 100, second = clock % 100;
    if (year >= 1970 && year <= kLastYear && month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
        hour < 24 && minute < 60 && second < 60) {
      // 2027-02-30 passes the range checks, but its day count comes back as 20270302 and no longer
      // matches.
      const std::int64_t days =
          daysFromCivil(static_cast<std::int64_t>(year), static_cast<unsigned>(month),
                        static_cast<unsigned>(day));
      // A day the month does not have is no date: kept as it is written.
      if (civilDigits(days) == date)
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(days) * 86400 + hour * 3600 +
                                          minute * 60 + second);
    }
  }
  auto [at, added] = oddTimeIndex_.try_emplace(time, static_cast<std::uint32_t>(oddTimes_.size()));
  if (added) oddTimes_.push_back(time);
  // Equal texts share one number. The numbers follow first appearance, not time, so earlier() has
  // to compare the texts.
  return kOddTime + at->second;
}

std::string RunIndex::timeText(std::uint32_t time) const {
  if (time >= kOddTime) return oddTimes_[time - kOddTime];
  const std::uint64_t days = time / 86400, clock = time % 86400;
  // Puts the digits YYYYMMDDHHMMSS together again: a clock of 14401 seconds gives 4 * 10000 + 0 *
  // 100 + 1, that is 04:00:01.
  return secondsText(civilDigits(static_cast<std::int64_t>(days)) * 1000000 + clock / 3600 * 10000 +
                     clock / 60 % 60 * 100 + clock % 60);
}

bool RunIndex::earlier(std::uint32_t a, std::uint32_t b) const {
  if (a < kOddTime && b < kOddTime) return a < b;
  return timeText(a) < timeText(b);
}

// Gives the number of the set that is `set` with `base` added. Records share sets by number, so a
// stored set is never changed: adding 1 to {0, 2} finds or makes {0, 1, 2}, and other records keep
// {0, 2}.
std::uint32_t RunIndex::withBase(std::uint32_t set, std::uint32_t base) {
  const std::vector<std::uint32_t>& now = baseSets_[set];
  const auto at = std::lower_bound(now.begin(), now.end(), base);
  if (at != now.end() && *at == base) return set;
  std::vector<std::uint32_t> more = now;
  more.insert(more.begin() + (at - now.begin()), base);
  auto [found, added] =
      baseSetIndex_.try_emplace(more, static_cast<std::uint32_t>(baseSets_.size()));
  // The map took its own copy as the key, so `more` can be moved. `now` must not be used after
  // this, since the vector may have grown elsewhere.
  if (added) baseSets_.push_back(std::move(more));
  return found->second;
}

void RunIndex::read(JournalReader& journal) {
  *this = RunIndex();
  // Number 0 is the empty set, with which each new record starts, so it must be the first in both
  // tables.
  baseSets_.emplace_back();
  baseSetIndex_.emplace(std::vector<std::uint32_t>{}, 0);
  // The runs of the last few lines: runs that write at the same moment interleave their lines.
  constexpr std::size_t kRecent = 4;
  // Indexes into records_, the latest used first.
  std::size_t recent[kRecent];
  std::size_t recentCount = 0;
  std::uint32_t stretches = 0;
  std::uint32_t lastBase = 0;
  std::pair<std::uint32_t, std::string> lastBaseKey;
  bool anyBase = false;
  JournalLine line;
  while (nextLine(journal, line)) {
    const Reading r = understood(line);
    if (r.blank) continue;
    if (!r.entry) {
      if (notUnderstood_++ == 0) firstNotUnderstood_ = line.number;
      continue;
    }
    ++understood_;
    const DeletionEntry& e = *r.entry;
    RunKind kind = RunKind::kDeletion;
    std::string_view mark;
    if (e.isHit()) {
      kind = RunKind::kHits;
      mark = kDryRunMark;
    } else if (e.isUndelete()) {
      kind = RunKind::kUndelete;
      mark = kUndeleteMark;
    }
    // The mark is cut off by its length, leaving the bare id; the kind bits now tell what the mark
    // told.
    const PackedId id = pack(e.run.substr(0, e.run.size() - mark.size()), kind);
    Record* record = nullptr;
    for (std::size_t i = 0; i < recentCount && record == nullptr; ++i) {
      Record& candidate = records_[recent[i]];
      // The kind is part of the comparison, so a deletion and an undelete with the same id text
      // stay two records.
      if (sameId({candidate.start, candidate.pid}, id)) {
        record = &candidate;
        // Moves the run found to the front: a hit on 5 turns 7, 5, 3 into 5, 7, 3.
        std::rotate(recent, recent + i, recent + i + 1);
      }
    }
    const std::uint32_t at = packTime(e.deletedAt);
    if (record == nullptr) {
      // A run that has dropped out of the recent ones gets a further record here, and settle()
      // joins them. The lines start at 0 because this line is counted below.
      records_.push_back(Record{id.start, id.pid, 0, at, at, 0, stretches++});
      record = &records_.back();
      recentCount = std::min(recentCount + 1, kRecent);
      // Brings the last slot to the front to be overwritten: with 7, 5, 3, 2 held, new record 8
      // leaves 8, 7, 5, 3.
      std::rotate(recent, recent + recentCount - 1, recent + recentCount);
      recent[0] = records_.size() - 1;
    }
    // First and last go by the time on the lines, not by their place in the journal.
    if (earlier(at, record->firstAt)) record->firstAt = at;
    if (earlier(record->lastAt, at)) record->lastAt = at;
    ++record->lines;
    // Spares the map lookup while the base stays the same. anyBase is needed because a real base
    // could equal the empty starting key.
    if (!anyBase || lastBaseKey.first != e.baseNumber || lastBaseKey.second != e.baseName) {
      lastBaseKey = {e.baseNumber, e.baseName};
      auto [found, added] =
          baseIndex_.try_emplace(lastBaseKey, static_cast<std::uint32_t>(bases_.size()));
      if (added) bases_.push_back(lastBaseKey);
      lastBase = found->second;
      anyBase = true;
    }
    record->bases = withBase(record->bases, lastBase);
    if (kind == RunKind::kUndelete && e.why.starts_with(kSetBackFrom)) {
      // Packed as a deletion, since only with that kind can it match the record of the run that
      // was set back.
      const PackedId of = pack(e.why.substr(kSetBackFrom.size()), RunKind::kDeletion);
      // Only notes that follow each other are joined. Interleaved undeletes leave several for one
      // pair of runs, which settle() adds up.
      if (!setBacks_.empty() && sameId(setBacks_.back().by, id) &&
          sameId(setBacks_.back().of, of)) {
        ++setBacks_.back().lines;
        if (earlier(setBacks_.back().lastAt, at)) setBacks_.back().lastAt = at;
      } else {
        setBacks_.push_back(SetBack{id, of, 1, at});
      }
    }
  }
  settle();
}

// Finds the first record with the key of `id` by halving, then looks through those of the same key
// for the id itself. The records must already be sorted by key; size() means not found.
std::size_t RunIndex::find(PackedId id) const {
  std::size_t low = 0, high = records_.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const Record& r = records_[middle];
    if (compareKeys({r.start, r.pid}, id) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  for (; low < records_.size(); ++low) {
    const Record& r = records_[low];
    if (compareKeys({r.start, r.pid}, id) != 0) break;
    if (sameId({r.start, r.pid}, id)) return low;
  }
  return records_.size();
}

void RunIndex::settle() {
  const auto idOfRecord = [](const Record& r) { return PackedId{r.start, r.pid}; };
  // The stretches of one run, apart where runs interleaved, become its one record.
  std::sort(records_.begin(), records_.end(), [&](const Record& a, const Record& b) {
    // Equal ids end up side by side, the earliest stretch first, so the record that is kept also
    // keeps the run's first place in the journal.
    if (const int c = compareKeys(idOfRecord(a), idOfRecord(b)); c != 0) return c < 0;
    if (const int c = compareIds(idOfRecord(a), idOfRecord(b)); c != 0) return c < 0;
    return a.order < b.order;
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    const Record r = records_[i];
    if (kept > 0 && sameId(idOfRecord(records_[kept - 1]), idOfRecord(r))) {
      Record& into = records_[kept - 1];
      into.lines += r.lines;
      if (earlier(r.firstAt, into.firstAt)) into.firstAt = r.firstAt;
      if (earlier(into.lastAt, r.lastAt)) into.lastAt = r.lastAt;
      for (std::uint32_t base : baseSets_[r.bases]) into.bases = withBase(into.bases, base);
      continue;
    }
    // `kept` never passes `i`, so no record is overwritten before it has been read.
    records_[kept++] = r;
  }
  records_.resize(kept);
  // The first sort put runs of one moment in order of id; this one puts them back in journal
  // order. It must come before find() is used below, and it fixes the indexes that the summaries
  // hold.
  std::sort(records_.begin(), records_.end(), [&](const Record& a, const Record& b) {
    if (const int c = compareKeys(idOfRecord(a), idOfRecord(b)); c != 0) return c < 0;
    return a.order < b.order;
  });

  // What each undelete set back, told for the runs it set back and for itself.
  struct Pair {
    std::size_t of, by;
    const SetBack* setBack;
  };
  std::vector<Pair> pairs;
  pairs.reserve(setBacks_.size());
  // The pairs point into setBacks_, which must not change until both passes below are done.
  for (const SetBack& s : setBacks_) pairs.push_back({find(s.of), find(s.by), &s});
  // Finds or inserts the summary of a run, keeping them sorted for the search in view(). The
  // reference holds only until the next call, which may insert.
  const auto summaryOf = [this](std::size_t run) -> Summary& {
    auto at = std::lower_bound(summaries_.begin(), summaries_.end(), run,
                               [](const Summary& s, std::size_t r) { return s.run < r; });
    if (at == summaries_.end() || at->run != run) {
      Summary fresh;
      fresh.run = run;
      at = summaries_.insert(at, fresh);
    }
    return *at;
  };
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
    return std::tie(a.of, a.by) < std::tie(b.of, b.by);
  });
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const Pair& p = pairs[i];
    if (p.of == records_.size()) continue;  // a run of another journal
    Summary& s = summaryOf(p.of);
    s.setBack += p.setBack->lines;
    // Counts each undelete once, since its notes now stand together. Notes of A with 3 lines, B
    // with 2 and A with 1 sort as A, A, B and give 6 lines by 2 runs.
    if (i == 0 || pairs[i - 1].of != p.of || pairs[i - 1].by != p.by) ++s.setBackRuns;
    // A start of 0 means none yet, as an undelete's kind bits are never 0. At equal times the
    // later pair in this order wins.
    if (s.lastBy.start == 0 || !earlier(p.setBack->lastAt, s.lastAt)) {
      s.lastAt = p.setBack->lastAt;
      s.lastBy = p.setBack->by;
    }
  }
  std::stable_sort(pairs.begin(), pairs.end(), [this](const Pair& a, const Pair& b) {
    if (a.by != b.by) return a.by < b.by;
    // Compared by id, not by index: runs that are not in this journal all share the index size()
    // and would look like one.
    return compareIds(a.setBack->of, b.setBack->of) < 0;
  });
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const Pair& p = pairs[i];
    if (p.by == records_.size()) continue;
    const bool sameRunBefore = i > 0 && pairs[i - 1].by == p.by;
    if (sameRunBefore && sameId(pairs[i - 1].setBack->of, p.setBack->of)) continue;
    Summary& s = summaryOf(p.by);
    // Each run set back counts once, also one that is not in this journal. The first is the lowest
    // by compareIds().
    if (s.runsSetBack++ == 0) s.firstOf = p.setBack->of;
  }
  // Only the summaries are needed from here on, and they hold copies of the ids.
  setBacks_.clear();
  setBacks_.shrink_to_fit();
}

// Like the queries below, takes an index under size() and does not check it.
RunKind RunIndex::kindOf(std::size_t run) const {
  return static_cast<RunKind>(kindBitsOf({records_[run].start, records_[run].pid}));
}

std::string RunIndex::idOf(std::size_t run) const {
  return idText({records_[run].start, records_[run].pid});
}

long RunIndex::linesOf(std::size_t run) const {
  return static_cast<long>(records_[run].lines);
}

RunView RunIndex::view(std::size_t run) const {
  const Record& r = records_[run];
  RunView v;
  v.id = idOf(run);
  v.kind = kindOf(run);
  v.lines = static_cast<long>(r.lines);
  for (std::uint32_t base : baseSets_[r.bases]) v.bases.push_back(bases_[base]);
  // A set is ordered by when its bases were first seen, so they are sorted again by number and
  // name.
  std::sort(v.bases.begin(), v.bases.end());
  v.first = timeText(r.firstAt);
  v.last = timeText(r.lastAt);
  const auto at = std::lower_bound(summaries_.begin(), summaries_.end(), run,
                                   [](const Summary& s, std::size_t r) { return s.run < r; });
  // A run without a summary neither was set back nor set back another, and keeps the zeros and
  // empty texts of a new RunView.
  if (at != summaries_.end() && at->run == run) {
    v.setBack = at->setBack;
    v.setBackRuns = at->setBackRuns;
    // An undelete's summary has no last set-back, so its unset time and id must not be turned into
    // text.
    if (at->setBack > 0) {
      v.lastSetBackAt = timeText(at->lastAt);
      v.lastSetBackBy = idText(at->lastBy);
    }
    v.runsSetBack = at->runsSetBack;
    if (at->runsSetBack > 0) v.setBackOf = idText(at->firstOf);
  }
  return v;
}

}  // namespace postsift
