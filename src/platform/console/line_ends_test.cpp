#include "platform/console/line_ends.h"

#include <gtest/gtest.h>

namespace postsift::platform {
namespace {

TEST(WithCrLf, EveryLineEndsInCrLfOnce) {
  struct Case {
    std::string_view text, expected;
  } cases[] = {
      {"", ""},
      {"no end", "no end"},
      {"one\n", "one\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"a\nb\r\nc\n", "a\r\nb\r\nc\r\n"},  // a CR LF already there gets no second CR
      {"Delete Message #1 (Y/N) ? Y\n", "Delete Message #1 (Y/N) ? Y\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(withCrLf(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace postsift::platform
