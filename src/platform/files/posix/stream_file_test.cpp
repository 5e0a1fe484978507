#include "platform/files/posix/stream_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "platform/core/break_flag.h"

namespace postsift::platform::posix {
namespace {

// A pipe whose writer stays and never writes, as a FIFO's that keeps the program waiting; its
// reading end opened as the file layer opens a FIFO.
struct QuietPipe {
  int ends[2] = {-1, -1};
  QuietPipe() {
    EXPECT_EQ(::pipe2(ends, O_NONBLOCK), 0);
    holdAsStream(ends[0]);
  }
  ~QuietPipe() {
    forgetStream(ends[0]);
    for (int end : ends) ::close(end);
  }
};

// A break that came before the wait began cut no call short: the wait still hears it, and
// does not hang on a writer that never writes.
TEST(StreamFile, ABreakBeforeTheWaitEndsIt) {
  QuietPipe pipe;
  // Should the wait not hear it, a byte ends the wait after a while, and the test fails.
  std::promise<void> returned;
  std::thread rescue([&, done = returned.get_future()] {
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::timeout)
      (void)!::write(pipe.ends[1], "x", 1);
  });
  requestBreak();
  char byte = 0;
  std::size_t got = 1;
  EXPECT_EQ(streamReadAt(pipe.ends[0], 0, &byte, 1, got), EINTR);
  returned.set_value();
  rescue.join();
  EXPECT_EQ(got, 0u);
  clearBreak();
}

TEST(StreamFile, BytesAndTheEndAreReadAsTheyCome) {
  QuietPipe pipe;
  ASSERT_EQ(::write(pipe.ends[1], "abc", 3), 3);
  ::close(pipe.ends[1]);
  pipe.ends[1] = -1;
  char bytes[8] = {};
  std::size_t got = 0;
  EXPECT_EQ(streamReadAt(pipe.ends[0], 1, bytes, sizeof bytes, got), 0);
  EXPECT_EQ(std::string(bytes, got), "bc");
  std::uint64_t size = 0;
  EXPECT_EQ(streamSize(pipe.ends[0], size), 0);
  EXPECT_EQ(size, 3u);
}

}  // namespace
}  // namespace postsift::platform::posix
