/*
 * Packs the matching entries into the failure's host place, so a refusal for ambiguous case
 * travels through the same status, reason and place as other failures.
 */
#include "platform/files/case_twins.h"

#include <algorithm>

namespace postsift::platform::os {

Result caseTwinsFailure(IoStatus status, std::string_view name, std::string_view directory,
                        std::vector<std::string> matches) {
  // Sorting makes the message independent of the order in which the host found the entries.
  std::sort(matches.begin(), matches.end());
  std::string place = "\"" + std::string(name) + "\" matches more than one entry of " +
                      std::string(directory) + ":";
  for (std::size_t i = 0; i < matches.size(); ++i) {
    place += (i == 0 ? " \"" : ", \"") + matches[i] + "\"";
  }
  Result twins = Result::failure(status, "no guess between names that differ only in letter case",
                                 std::move(place));
  twins.caseTwins = true;
  return twins;
}

}  // namespace postsift::platform::os
