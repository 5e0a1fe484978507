// The configuration file: board directory, field mode, action mode and the three lists.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/host_words.h"
#include "platform/files/files.h"
#include "text/short_string.h"

namespace postsift {

inline constexpr int kMaxListEntries = 255;

inline constexpr std::size_t kModeCapacity = 4;
inline constexpr std::size_t kUserNameCapacity = 50;
inline constexpr std::size_t kWordCapacity = 25;
inline constexpr std::size_t kSkipNameCapacity = 10;

struct ScanSettings {
  std::string bbsDirectory;  // whole, however long
  ShortString<kModeCapacity> fieldMode;
  ShortString<kModeCapacity> actionMode;
  std::uint8_t userCount = 0;
  std::array<ShortString<kUserNameCapacity>, kMaxListEntries> userNames;  // entry i at index i - 1
  std::uint8_t wordCount = 0;
  std::array<ShortString<kWordCapacity>, kMaxListEntries> searchWords;
  std::uint8_t skipCount = 0;
  std::array<ShortString<kSkipNameCapacity>, kMaxListEntries> skipBaseNames;
  // How the file's text reads, `bbsDirectory` included: UTF-8 when it was written so, code page
  // 437 otherwise.
  TextOrigin textOrigin = TextOrigin::kCp437;
};

extern ScanSettings scanSettings;
extern platform::TextFile configFile;

inline constexpr std::string_view defaultConfigName = "postsift.cfg";

// Shows the reading line, waits, and fills `scanSettings` from the configuration file.
// Returns only on success: a failing read ends the run with its error, and a file that does not
// say plainly what to do is refused, with a message naming its line, as run-time error 106.
void loadConfiguration();

// Refuses, as a line of the configuration, the first skip entry that none of `baseFileNames`
// (the file names of MBASES.DAT, in its order) matches as the skip list compares them: the
// entry would protect nothing, most likely not the base the sysop meant.
void refuseSkipEntriesNamingNoBase(const std::vector<std::string>& baseFileNames);

// What to check in line 1 of the configuration when RENEGADE.DAT cannot be opened there: the
// line as given, and each likely mistake in it (no separator at its end, a blank after it, on
// a host that finds drives through links the link missing), in the words of `host`.
DiagnosticLine boardDirectoryHint(const platform::HostWords& host = platform::hostWords());

// A count line, blanks and tabs around it ignored: empty (0), or a plain number from 0 to
// `kMaxListEntries`: an optional "+", then decimal digits or "$" and hex digits. Nothing for
// anything else.
std::optional<std::uint8_t> parseCount(std::string_view text);

}  // namespace postsift
