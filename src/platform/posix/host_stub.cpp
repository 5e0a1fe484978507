// Temporary host entry; replaced by the terminal backend.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "platform/host.h"
#include "platform/process.h"

namespace postsift::platform {
namespace {
struct StubClock : Clock {
  void wait(unsigned ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  // The C library counts months from 0 and years from 1900: March 2024 is held as 2 and 124, and
  // leaves as 3 and 2024.
  Date today() override {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {static_cast<std::uint16_t>(tm.tm_mon + 1), static_cast<std::uint16_t>(tm.tm_mday),
            static_cast<std::uint16_t>(tm.tm_year + 1900)};
  }
};
struct StubKeyboard : Keyboard {
  // getchar gives a byte as 0 to 255, so even 0xFF is not taken for EOF.
  int readKey() override {
    int c = std::getchar();
    return c == EOF ? kEndOfInput : c;
  }
};
struct StubSink : ConsoleSink {
  void present(const Screen&) override {}
  void finish(const Screen& s) override {
    // Rows count from 1; blank ones are dropped, so the printed text keeps no empty lines.
    for (int r = 1; r <= kScreenRows; ++r) {
      std::string t = s.trimmedRow(r);
      if (!t.empty()) std::printf("%s\n", t.c_str());
    }
  }
};
}  // namespace
int hostMain(int argc, char** argv, void (*program)()) {
  StubClock clock;
  StubKeyboard keyboard;
  StubSink sink;
  ProcessEnvironment env;
  for (int i = 1; i < argc; ++i) env.arguments.emplace_back(argv[i]);
  // These are plain pointers to locals, which last until runProcess has returned.
  env.clock = &clock;
  env.keyboard = &keyboard;
  env.sink = &sink;
  return runProcess(env, program);
}
}  // namespace postsift::platform
