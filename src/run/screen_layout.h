// The console layout: the palette by role, the banner, the work area, and every line and
// report the phases show, each on its own rows, in its own colours and padding, with its note
// for a transcript.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace postsift {

inline constexpr std::uint8_t plainColor = 7;
inline constexpr std::uint8_t labelColor = 9;
inline constexpr std::uint8_t numberColor = 11;
inline constexpr std::uint8_t textHitColor = 12;
inline constexpr std::uint8_t valueColor = 14;
inline constexpr std::uint8_t hitColor = 15;
inline constexpr std::uint8_t blinkHitColor = 143;

// Rows of the layout.
inline constexpr int kStatusRow = 7;
inline constexpr int kWorkAreaFirstRow = 9;
inline constexpr int kWorkAreaLastRow = 24;
inline constexpr int kCompletionRow = 12;

void selectColor(std::uint8_t attribute);
void moveCursor(int column, int row);
// Clears the screen and writes the banner on row 1.
void showBanner();
// Blanks rows 9 to 24 (and columns 1 to 4 of row 25) in the current colour.
void clearWorkArea();

// The status row's reading line: "Reading ", then `what`, then "...".
void showReadingLine(std::string_view what);
// The status row's line for base number `baseNumber`: skipped, or searched from now on.
void showBaseLine(long long baseNumber, std::string_view displayName, bool skipped);
// The work area's first row: the header now being read. The cursor goes back to its start.
void showProgressLine(long long messageNumber);

// A match report, as plain data: the texts in their shown forms, and where the overprint word
// goes in the shown subject and line (none when it is not shown as such there).
struct MatchReport {
  enum class Kind { kConfirmation, kDeletion, kUnwanted };
  Kind kind = Kind::kDeletion;
  long long messageNumber = 0;
  std::string_view to;
  std::string_view from;
  std::string_view subject;
  std::string_view line;
  std::string_view matchedUser;
  std::string_view matchedWord;
  std::string_view overprintWord;
  bool toMatched = false;
  bool fromMatched = false;
  bool textMatched = false;
  bool subjectMatched = false;
  std::optional<std::size_t> subjectWordOffset;
  std::optional<std::size_t> lineWordOffset;
};
// Shows `report` in the cleared work area from row 9; a confirmation ends with its prompt,
// the cursor right after it.
void showMatchReport(const MatchReport& report);
// A deletion refused, in the cleared work area: the message changed on disk while it was shown.
void showChangedMessage(long long messageNumber);
// The report now shown stays in the work area, below the progress line, until the work area is
// next cleared: the blanking after a user report leaves it.
void keepReportShown();
// After a user report: blanks row 11 and the start of row 12, in the current colour, unless
// the report is kept.
void blankAfterUserReport();

// The completion message. The totals follow it once the screen is finished.
void showCompletion();
// A configuration refused: where, and what is wrong, at the top of the work area.
void showConfigurationRefusal(std::string_view where, std::string_view problem);

}  // namespace postsift
