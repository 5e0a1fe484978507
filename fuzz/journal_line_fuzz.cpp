// A line of DELETED.LOG, of a list of hits or of KEEP.LOG, from any bytes: the input read as a
// line, as a field to escape, as an escaped field, and cut into the fields of an entry. What is
// parsed is written again to the same entry; what is written holds no raw control byte but its TABs
// and its line end, and each escaped field comes back as the bytes it stands for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/deletion_log.h"
#include "journal/journal_lines.h"
#include "journal/journal_reader.h"
#include "journal/keep_log.h"

namespace {

using namespace postsift;

void require(bool condition) {
  if (!condition) std::abort();
}

bool isControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// No byte of `text` acts on a terminal.
void requireNoControl(std::string_view text) {
  for (char c : text) require(!isControl(c));
}

// A written line: its fields are escaped, separated by TAB, and it ends with CR LF alone.
void requireWrittenLine(const std::string& line) {
  require(line.size() >= 2 && line.ends_with("\r\n"));
  const std::string_view body = std::string_view(line).substr(0, line.size() - 2);
  std::size_t tabs = 0;
  for (char c : body) {
    if (c == '\t') {
      ++tabs;
      continue;
    }
    require(!isControl(c));
  }
  require(tabs == 12);
}

// The entry written and read back: the same entry.
void requireRoundTrip(const DeletionEntry& entry) {
  const std::string line = formatDeletionLine(entry);
  requireWrittenLine(line);
  std::string problem;
  const std::optional<DeletionEntry> back =
      parseDeletionLine(std::string_view(line).substr(0, line.size() - 2), &problem);
  require(back.has_value() && *back == entry);
  requireNoControl(described(entry));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  // The input as one field: escaped with no control byte, and back to the same bytes.
  const std::string escaped = escapeField(input);
  requireNoControl(escaped);
  require(unescapeField(escaped) == input);

  // The input as an escaped field: what it stands for escapes to a field that stands for it.
  if (const std::optional<std::string> bytes = unescapeField(input)) {
    require(unescapeField(escapeField(*bytes)) == *bytes);
    requireNoControl(input);
  }

  // The input as a line of a journal, as the reader hands it on: understood or refused with a
  // reason, and what is understood is written again as the same entry.
  JournalLine line;
  line.number = 1;
  line.text = input.substr(0, kLongestJournalLine);
  line.tooLong = input.size() > kLongestJournalLine;
  const Reading reading = understood(line);
  require(!(reading.blank && reading.entry));
  if (reading.entry) {
    require(reading.problem.empty());
    requireRoundTrip(*reading.entry);
  } else if (!reading.blank) {
    require(!reading.problem.empty());
  }
  // As a line of KEEP.LOG: what is understood is written again as the same line's message.
  if (reading.keep) {
    if (const std::optional<KeepLine> kept = parseKeepLine(line.text, nullptr)) {
      DeletionEntry e = kept->entry;
      e.run.resize(e.run.size() - kKeepMark.size());
      const std::string again = formatKeepLine(e, kept->message);
      const std::optional<KeepLine> back =
          parseKeepLine(std::string_view(again).substr(0, again.size() - 2), nullptr);
      require(back && back->message == kept->message && back->entry == kept->entry);
    }
  }

  // The input cut at its zero bytes into the text fields of an entry, and its first bytes as
  // the numbers: every entry a run can write is read back whole.
  std::vector<std::string> fields;
  for (std::size_t start = 0;;) {
    const std::size_t end = input.find('\0', start);
    fields.push_back(input.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  fields.resize(10);
  std::uint64_t numbers = 0;
  for (std::size_t i = 0; i < size && i < 8; ++i) numbers = numbers << 8 | data[i];
  DeletionEntry e;
  e.run = fields[0].empty() ? std::string("run") : fields[0];
  e.deletedAt = fields[1];
  e.baseNumber = static_cast<std::uint32_t>(numbers);
  e.baseName = fields[2];
  e.messageNumber = static_cast<std::uint32_t>(numbers >> 32);
  e.from = fields[3];
  e.to = fields[4];
  e.subject = fields[5];
  e.why = fields[6];
  e.boardPath = fields[7];
  e.hostPath = fields[8].empty() ? std::string("MSGS\\GENERAL.HDR") : fields[8];
  e.recordIndex = numbers ^ 0x5A5A5A5A5A5A5A5Aull;
  e.check = ~numbers;
  requireRoundTrip(e);
  return 0;
}
