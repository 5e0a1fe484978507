/*
 * Checks windowsDeviceOf against a table of paths, first those that name a device and then near
 * misses that must stay files.
 */
#include "platform/files/device_names.h"

#include <gtest/gtest.h>

namespace postsift::platform {
namespace {

TEST(WindowsDeviceOf, TheLastComponentUpToItsFirstDotOrColonWithoutTrailingBlanks) {
  struct Case {
    const char* path;
    // The upper-case device name, or empty for a file: COM10 has five characters where a port has
    // four, and the leading blank of " CON.hdr" is kept, so neither matches.
    const char* device;
  } cases[] = {
      {"CON", "CON"},
      {"prn.hdr", "PRN"},
      {"C:\\BBS\\MSGS\\Aux.hdr", "AUX"},
      {"/srv/bbs/msgs/nul.txt.hdr", "NUL"},
      {"C:COM1.hdr", "COM1"},
      {"com9", "COM9"},
      {"COM0.hdr", "COM0"},
      {"LPT1 .hdr", "LPT1"},
      {"lpt5:", "LPT5"},
      {"COM\xFD.hdr", "COM\xFD"},
      {"CONOUT$.hdr", "CONOUT$"},
      {"SUB\\conin$", "CONIN$"},
      // Files.
      {"", ""},
      {"GENERAL.hdr", ""},
      {"COM10.hdr", ""},
      {"CONSOLE.hdr", ""},
      {"LPT.hdr", ""},
      {"COMA.hdr", ""},
      {" CON.hdr", ""},
      {"CON\\GENERAL.hdr", ""},
      {"NULL.hdr", ""},
      {"AUX_1.hdr", ""},
  };
  for (const Case& c : cases) {
    // The path is streamed so that a failure shows which row broke.
    EXPECT_EQ(windowsDeviceOf(c.path), c.device) << c.path;
  }
}

}  // namespace
}  // namespace postsift::platform
