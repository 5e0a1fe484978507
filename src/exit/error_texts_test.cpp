/*
 * Pins the exact texts for error numbers and exit codes, including the fallback to decimal, so
 * that a reworded row or a shifted range shows up as a failure.
 */
#include "exit/error_texts.h"

#include <gtest/gtest.h>

namespace postsift {
namespace {

TEST(ErrorDescription, PrefixByRangeThenMessageOrCode) {
  // The codes sit on both sides of the range limits, such as 99 and 100 or 249 and 250, and the
  // misspelt messages are expected as they stand.
  struct Case {
    int code;
    const char* expected;
  } cases[] = {
      {2, "DOS ERROR :File Not Found"},
      {1, "DOS ERROR :1"},
      {99, "DOS ERROR :99"},
      {100, "I/O ERROR :Disk Read Error, Read Past EOF On Typed File"},
      {105, "I/O ERROR :File Not Npen Nor Nutput"},
      {106, "I/O ERROR :Bad Numeric Format"},
      {149, "I/O ERROR :149"},
      {150, "CRITICAL ERROR :Disk Is Write-Protected"},
      {154, "CRITICAL ERROR :CRC Crror In Data"},
      {199, "CRITICAL ERROR :199"},
      {200, "FATAL ERROR :Division By Zero"},
      {208, "FATAL ERROR :208"},
      {249, "FATAL ERROR :249"},
      {0, "UNKNOWN ERROR :0"},
      {-3, "UNKNOWN ERROR :-3"},
      {250, "UNKNOWN ERROR :250"},
      {255, "UNKNOWN ERROR :255"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorDescription(static_cast<std::int16_t>(c.code)), c.expected) << c.code;
  }
  // 11 characters of prefix and 44 of message: a space slipped in between would make it 56.
  EXPECT_EQ(errorDescription(100).size(), 55u);
}

TEST(ExitReason, ReasonTextOrCode) {
  EXPECT_EQ(exitReason(0), "Normal Termination");
  EXPECT_EQ(exitReason(4), "Cannot Find Dorinfo1.def");
  EXPECT_EQ(exitReason(9), "Cannot Find Door.Sys");
  EXPECT_EQ(exitReason(10), "Search Incomplete");
  // 11 is the first code past the last row, so it comes back as digits.
  EXPECT_EQ(exitReason(11), "11");
  EXPECT_EQ(exitReason(255), "255");
  EXPECT_EQ(exitReason(-1), "-1");
}

}  // namespace
}  // namespace postsift
