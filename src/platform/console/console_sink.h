// Where the console is shown: a terminal, a transcript, or nothing (tests).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console/screen.h"

namespace postsift::platform {

class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  // Brings the display up to date with the screen; called before every wait and key read.
  virtual void present(const Screen& screen) = 0;
  // Rows `first` to `last` now show something worth keeping in a transcript.
  virtual void noteShown(const Screen& screen, int first, int last) {
    (void)screen, (void)first, (void)last;
  }
  // Rows `first` to `last` end with a prompt, whose answer comes next.
  virtual void notePrompt(const Screen& screen, int first, int last) {
    noteShown(screen, first, last);
  }
  // The answer given at the prompt just noted, as words ("Y", "ESC", "(end of answers)").
  virtual void noteAnswer(std::string_view answer) { (void)answer; }
  // The line that names the run, before anything is shown: for a transcript only, whose runs
  // are told apart by it. UTF-8 with no control.
  virtual void noteRun(std::string_view line) { (void)line; }
  // How the run ends, when it ends on its own terms before its completion.
  virtual void noteEnd(std::string_view how) { (void)how; }
  // Something the run makes is left unfinished by its end ("the list of hits hits.txt is
  // incomplete"), however it ends.
  virtual void noteUnfinished(std::string_view what) { (void)what; }
  // A line of its own for a transcript, where it happens (a hint after a failure, which standard
  // error tells as well): not for the screen, which shows what the board's screen shows. UTF-8
  // with no control.
  virtual void noteLine(std::string_view line) { (void)line; }
  // A word on the whole run for whoever reads its end: a transcript writes it where it happens,
  // a terminal below the finished screen, before the totals. UTF-8 with no control.
  virtual void noteAside(std::string_view line) { noteLine(line); }
  // What the run did, for the end: one line per base, the last line the totals; UTF-8 with no
  // control.
  virtual void noteTotals(const std::vector<std::string>& lines) { (void)lines; }
  // A line that follows the totals wherever they are shown (how the run's deletions are set
  // back): UTF-8 with no control, never broken, so that a command in it is copied whole.
  virtual void noteAfterTotals(std::string_view line) { (void)line; }
  // The output of a run that shows no screen: whole lines, UTF-8 with no control, each ended by
  // a line feed, written at once.
  virtual void writeLines(std::string_view lines) { (void)lines; }
  // The process ends; the screen as it is now stays.
  virtual void finish(const Screen& screen) = 0;
};

}  // namespace postsift::platform
