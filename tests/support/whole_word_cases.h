// The cases of --whole-words that the real binary is run on, on each host: the word SEX in a
// subject or a text line, whether it is found with and without the option, and where the
// report's overprint then stands.
#pragma once

#include <string>
#include <vector>

#include "board_plan/board_plan.h"

namespace postsift::testing {

struct WholeWordCase {
  std::string subject;
  std::string line;
  bool inSubject;     // the hit is the subject's, else the line's
  std::string shown;  // the subject or the line as the report shows it, before the overprint
  int plainColumn;    // 1-based in `shown`: where the overprint stands without the option
  int wholeColumn;    // and with it; 0 when the option finds nothing
};

inline const std::string kWholeWord = "sex";

inline const std::vector<WholeWordCase>& wholeWordCases() {
  static const std::vector<WholeWordCase> cases = {
      {"Sussex news", "hello", true, "Sussex news", 4, 0},
      {"Essex", "fine", true, "Essex", 3, 0},
      {"Hi", "SEX\x82", false, "SEX\xC3\xA9", 1, 0},  // shown as UTF-8
      {"SEX!", "hello", true, "SEX!", 1, 1},
      {"Hi", "a sex-ed class", false, "a sex-ed class", 3, 3},
      {"Hi", "sex at the start", false, "sex at the start", 1, 1},
      {"Hi", "it ends with sex", false, "it ends with sex", 14, 14},
      {"Hi", "|12SEX", false, "SEX", 1, 1},
      {"Hi", "Sussex and sex", false, "Sussex and sex", 4, 12},
  };
  return cases;
}

// One message of each case, in the table's order: message #N is case N - 1.
inline std::vector<MessagePlan> wholeWordMessages() {
  std::vector<MessagePlan> messages;
  for (const WholeWordCase& c : wholeWordCases())
    messages.push_back(message("Ann", "All", c.subject, {"first line", c.line}));
  return messages;
}

// `c`'s shown text with the overprint at `column`.
inline std::string overprinted(const WholeWordCase& c, int column) {
  std::string row = c.shown;
  row.replace(static_cast<std::size_t>(column - 1), kWholeWord.size(), "SEX");
  return row;
}

// The report of message `number` (case `c`) as a batch transcript writes it, under `title`
// ("Unwanted Message #" or "Deleting Message #"), the overprint at `column`.
inline std::string transcriptReport(const std::string& title, int number, const WholeWordCase& c,
                                    int column) {
  std::string report = title + std::to_string(number) +
                       "\n"
                       "To     : ALL\n"
                       "From   : ANN\n"
                       "Subject: " +
                       (c.inSubject ? overprinted(c, column) : c.subject) + "\n";
  if (c.inSubject) return report + "Matched: \"SEX\" in Subject Field\n";
  return report + "Matched: \"SEX\" in the Following Line of Message Text:\n\n" +
         overprinted(c, column) + "\n";
}

}  // namespace postsift::testing
