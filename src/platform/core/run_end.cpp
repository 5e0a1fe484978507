/*
 * Holds the process status that the exit hook reads, and ends a run by throwing RunEnd with the
 * exit code, the place and the words. The throwing functions leave the status variables alone;
 * haltProcess gives an empty place, so no error is pending.
 */
#include "platform/core/run_end.h"

#include <string_view>
#include <utility>

namespace postsift::platform {

std::int16_t exitCode = 0;
ErrorAddress errorAddress;
ExitProcedure exitProcedure = nullptr;

namespace {

std::uint16_t hashFileName(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  std::uint32_t h = 2166136261u;
  for (char c : path) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return static_cast<std::uint16_t>(h ^ (h >> 16));
}

}  // namespace

ErrorAddress placeOf(const std::source_location& where) {
  return ErrorAddress{hashFileName(where.file_name()),
                      static_cast<std::uint16_t>(where.line() == 0 ? 1 : where.line())};
}

void raiseRunTimeError(int code, std::source_location where) {
  throw RunEnd{code, placeOf(where), {}, false, {}};
}

void raiseFailure(int code, std::string why, std::source_location where) {
  throw RunEnd{code, placeOf(where), std::move(why), true, {}};
}

void raiseFailure(int code, std::string why, std::string hint, std::source_location where) {
  throw RunEnd{code, placeOf(where), std::move(why), true, std::move(hint)};
}

void haltProcess(int code) {
  throw RunEnd{code, ErrorAddress{}, {}, false, {}};
}

}  // namespace postsift::platform
