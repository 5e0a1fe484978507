// The console as a transcript for output that is no terminal (a file, a pipe, cron mail):
// the rows of each thing shown, as plain UTF-8 lines, with no control sequence, and a last
// line that says how the run ended.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console_sink.h"
#include "platform/console/screen.h"
#include "platform/core/host_words.h"
#include "text/diagnostic_line.h"

namespace postsift::platform {

// Rows `first` to `last` of the screen as lines of code page 437 glyphs in UTF-8, each ended
// by a line feed. A row gives what was written on it since the screen last forgot its writes,
// from the first written cell to the last, trailing blanks removed: not the tail of an
// earlier, longer line, nor an earlier line that a later one continues. Text that runs on
// from the last column into the next row is one line; empty rows at the end of the range are
// left out.
std::string transcriptLines(const Screen& screen, int first, int last);

// The transcript's last line, ended by a line feed, for a process that ended with `exitCode`;
// `how` is what the run said of its end (empty: it completed), `unfinished` what it left
// unfinished, however it ended. 255 is the exit code of a break, which no run-time error has;
// `words` say how a break is made on the host.
std::string transcriptEndLine(int exitCode, std::string_view how, std::string_view unfinished = {},
                              const HostWords& words = hostWords());

// What a transcript holds: what the console shows (a scan), or only the lines that a run which
// shows no screen writes out (an undelete), with no last line of its own.
enum class TranscriptOf { kConsole, kOutputLines };

// The console as a transcript, for either host: each status line, report and exit line as it
// is written; a prompt's line ends with the answer given to it; the totals, then the last
// line. The host writes the bytes; once a write has failed, nothing more is written. Written
// on a terminal too narrow for the screen (`terminalColumns` wide), the totals are broken at
// their blanks to fit it; elsewhere (0) each stays one line, for grep.
class TranscriptWriter : public ConsoleSink {
 public:
  explicit TranscriptWriter(TranscriptOf of = TranscriptOf::kConsole, int terminalColumns = 0)
      : of_(of), terminalColumns_(terminalColumns) {}
  void present(const Screen&) override {}
  void noteShown(const Screen& screen, int first, int last) override;
  void notePrompt(const Screen& screen, int first, int last) override;
  void noteAnswer(std::string_view answer) override;
  void noteRun(std::string_view line) override;
  void noteLine(std::string_view line) override { noteRun(line); }
  void noteEnd(std::string_view how) override { end_ = how; }
  void noteUnfinished(std::string_view what) override { unfinished_ = what; }
  void noteTotals(const std::vector<std::string>& lines) override { totals_ = lines; }
  void noteAfterTotals(std::string_view line) override { afterTotals_ = line; }
  void writeLines(std::string_view lines) override;
  void finish(const Screen& screen) override;

 protected:
  // Writes every byte; not called once the output is gone.
  virtual void emit(std::string_view bytes) = 0;
  // The output is gone and nothing more is written: the run ends as a disk write error with
  // `why` on standard error. Without `why` (an output that stalled after a break, which ends
  // the run itself) nobody is told.
  void lost(DiagnosticLine why = {});

 private:
  void put(std::string_view bytes);
  // A prompt's line waits for its answer; anything else written first ends it.
  void endOpenLine();

  bool console() const { return of_ == TranscriptOf::kConsole; }

  TranscriptOf of_;
  int terminalColumns_;
  std::string end_;
  std::string unfinished_;
  std::vector<std::string> totals_;
  std::string afterTotals_;
  bool lineOpen_ = false;
  bool gone_ = false;
};

}  // namespace postsift::platform
