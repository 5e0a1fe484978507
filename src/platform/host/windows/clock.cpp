#include "platform/host/windows/clock.h"

#include <timeapi.h>

#include <algorithm>

#include "platform/core/break_flag.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace postsift::platform::windows {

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
  deadlines_.countFrom(now());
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

// The timer runs on the system's interrupt time, not on the performance counter that the
// deadline is in: should it come due before the deadline, it is set again for what is left.
// A break asked for during the sleep (from the console's own thread) ends it within a slice: the
// run is to end now, not when the wait is over. A wait that begins after the break (the one
// after its termination entry) lasts its length.
void SystemClock::sleepUntil(std::int64_t deadline) {
  constexpr std::int64_t kSlice = 50'000'000;
  const bool brokenBefore = breakRequested();
  for (std::int64_t left = deadline - now(); left > 0; left = deadline - now()) {
    if (!brokenBefore && breakRequested()) return;
    left = std::min(left, kSlice);
    LARGE_INTEGER due{};
    due.QuadPart = -((left + 99) / 100);  // relative, in 100 ns units, rounded up
    if (timer_ != nullptr && ::SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
      ::WaitForSingleObject(timer_, INFINITE);
    } else {
      ::Sleep(static_cast<DWORD>((left + 999'999) / 1'000'000));
    }
  }
}

void SystemClock::wait(unsigned milliseconds) {
  const std::int64_t start = now();
  const std::int64_t deadline = deadlines_.deadline(start, milliseconds);
  if (deadline == start) return;
  sleepUntil(deadline);
}

void SystemClock::countFromNow() {
  deadlines_.countFrom(now());
}

std::int64_t SystemClock::steadyMilliseconds() {
  return now() / 1'000'000;
}

Date SystemClock::today() {
  return localTime().date;
}

LocalTime SystemClock::localTime() {
  SYSTEMTIME local{};
  ::GetLocalTime(&local);
  return LocalTime{Date{local.wMonth, local.wDay, local.wYear},
                   static_cast<std::uint8_t>(local.wHour), static_cast<std::uint8_t>(local.wMinute),
                   static_cast<std::uint8_t>(local.wSecond), local.wMilliseconds};
}

}  // namespace postsift::platform::windows
