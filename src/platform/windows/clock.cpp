#include "platform/windows/clock.h"

#include <timeapi.h>

#include <algorithm>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace postsift::platform::windows {

namespace {

// The part of each wait that is not slept but watched, on top of how late the timer has
// lately been; and the most that lateness is taken to be.
constexpr std::int64_t kWatchedNanoseconds = 100'000;
constexpr std::int64_t kMaxLatenessNanoseconds = 4'000'000;

}  // namespace

SystemClock::SystemClock() {
  LARGE_INTEGER frequency{};
  ::QueryPerformanceFrequency(&frequency);
  frequency_ = std::max<std::int64_t>(frequency.QuadPart, 1);
  // The default timer tick is 15.6 ms, longer than the 10 ms wait of every header: a high
  // resolution timer where the system has one, else the tick brought down to 1 ms.
  timer_ = ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                    TIMER_ALL_ACCESS);
  if (timer_ == nullptr) {
    raisedTimerResolution_ = ::timeBeginPeriod(1) == TIMERR_NOERROR;
    timer_ = ::CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }
}

SystemClock::~SystemClock() {
  if (timer_ != nullptr) ::CloseHandle(timer_);
  if (raisedTimerResolution_) ::timeEndPeriod(1);
}

std::int64_t SystemClock::now() const {
  LARGE_INTEGER counter{};
  ::QueryPerformanceCounter(&counter);
  const std::int64_t ticks = counter.QuadPart;
  return ticks / frequency_ * 1'000'000'000 + ticks % frequency_ * 1'000'000'000 / frequency_;
}

void SystemClock::wait(unsigned milliseconds) {
  const std::int64_t start = now();
  const std::int64_t deadline = start + std::int64_t{milliseconds} * 1'000'000;
  // The timer wakes some time after it is due. So it is set to that much before the deadline,
  // learns from each wake-up how late the next is likely to be, and the clock is watched for
  // the rest.
  const std::int64_t wakeAt = deadline - lateness_ - kWatchedNanoseconds;
  if (wakeAt > start && timer_ != nullptr) {
    LARGE_INTEGER due{};
    due.QuadPart = -std::max<std::int64_t>((wakeAt - start) / 100, 1);  // relative, 100 ns units
    if (::SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
      ::WaitForSingleObject(timer_, INFINITE);
      const std::int64_t late =
          std::clamp(now() - wakeAt, std::int64_t{0}, kMaxLatenessNanoseconds);
      // Wake-ups late by a varying amount: the latest of late, forgotten slowly, so that few
      // wake-ups come after the deadline.
      lateness_ = std::max(late, lateness_ - lateness_ / 16);
    }
  }
  while (now() < deadline) {
    ::YieldProcessor();
  }
}

Date SystemClock::today() {
  SYSTEMTIME local{};
  ::GetLocalTime(&local);
  return Date{local.wMonth, local.wDay, local.wYear};
}

}  // namespace postsift::platform::windows
