#include "platform/console/transcript.h"

#include <algorithm>
#include <vector>

#include "platform/console/line_wrap.h"
#include "platform/core/break_flag.h"
#include "platform/core/dos_errors.h"
#include "platform/core/run_end.h"
#include "text/cp437.h"

namespace postsift::platform {

namespace {

std::string writtenPart(const Screen& screen, int row) {
  int first = 1;
  while (first <= kScreenColumns && !screen.written(first, row)) ++first;
  int last = kScreenColumns;
  while (last >= first && !screen.written(last, row)) --last;
  std::string line;
  for (int column = first; column <= last; ++column) {
    // A cell passed over inside the line keeps nothing of this line.
    const std::uint8_t character =
        screen.written(column, row) ? screen.cell(column, row).character : ' ';
    line += cp437Glyph(character);
  }
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

}  // namespace

std::string transcriptLines(const Screen& screen, int first, int last) {
  first = std::max(first, 1);
  last = std::min(last, kScreenRows);
  std::vector<std::string> lines(1);
  for (int row = first; row <= last; ++row) {
    lines.back() += writtenPart(screen, row);
    if (row == last) break;
    // Text that reached the last column and goes on at the start of the next row is one line.
    const bool runsOn = screen.written(kScreenColumns, row) &&
                        screen.cell(kScreenColumns, row).character != ' ' &&
                        screen.written(1, row + 1);
    if (!runsOn) lines.emplace_back();
  }
  // A line's trailing blanks may have run onto the next row: no empty lines at the end.
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

std::string transcriptEndLine(int exitCode, std::string_view how, std::string_view unfinished,
                              const HostWords& words) {
  std::string line = "End of run: ";
  // 10: the run ended on its own terms, having left part of the search undone.
  if (exitCode == 10 && !how.empty()) {
    line += how;
  } else if (exitCode == 0) {
    line += how.empty() ? std::string_view("completed") : how;
  } else if (exitCode == 255) {
    // Ctrl-C, Ctrl-Break, a closed console, SIGTERM or SIGHUP: the code does not tell which.
    line += "broken off (" + std::string(words.breakWays) + ")";
  } else {
    line += "error " + std::to_string(exitCode);
  }
  if (!unfinished.empty()) line += "; " + std::string(unfinished);
  return line + ".\n";
}

void TranscriptWriter::lost(DiagnosticLine why) {
  gone_ = true;
  if (!why.empty()) noteOutputFailure(dosError::kWriteError, why.text());
}

void TranscriptWriter::put(std::string_view bytes) {
  if (!gone_) emit(bytes);
}

void TranscriptWriter::endOpenLine() {
  if (lineOpen_) put("\n");
  lineOpen_ = false;
}

void TranscriptWriter::noteShown(const Screen& screen, int first, int last) {
  if (!console()) return;
  endOpenLine();
  put(transcriptLines(screen, first, last));
}

void TranscriptWriter::notePrompt(const Screen& screen, int first, int last) {
  if (!console()) return;
  endOpenLine();
  std::string lines = transcriptLines(screen, first, last);
  lines.pop_back();  // its line feed comes after the answer
  put(lines);
  lineOpen_ = true;
}

void TranscriptWriter::noteAnswer(std::string_view answer) {
  if (!lineOpen_) return;
  put(" " + std::string(answer) + "\n");
  lineOpen_ = false;
}

void TranscriptWriter::writeLines(std::string_view lines) {
  endOpenLine();
  put(lines);
}

void TranscriptWriter::noteRun(std::string_view line) {
  if (!console()) return;
  endOpenLine();
  put(std::string(line) + "\n");
}

void TranscriptWriter::finish(const Screen&) {
  if (!console()) return;
  endOpenLine();
  for (const std::string& line : totals_) {
    if (terminalColumns_ == 0) {
      put(line + "\n");
      continue;
    }
    for (const std::string& part :
         wrapAtBlanks(line, static_cast<std::size_t>(std::max(terminalColumns_ - 1, 1))))
      put(part + "\n");
  }
  if (!afterTotals_.empty()) put(afterTotals_ + "\n");
  put(transcriptEndLine(exitCode, end_, unfinished_));
}

}  // namespace postsift::platform
