#include "platform/console/posix/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console/line_wrap.h"
#include "platform/console/transcript.h"
#include "platform/core/break_flag.h"
#include "text/cp437.h"

namespace postsift::platform::posix {

namespace {

// How long a lone ESC waits for the rest of an escape sequence.
constexpr int kQuietMilliseconds = 50;
// After a break, how long an output that takes nothing is waited for before it is given up.
constexpr int kStalledOutputMilliseconds = 200;

struct termios savedModes;
struct termios keyModes;
int modesFd = -1;
volatile sig_atomic_t modesSaved = 0;
volatile sig_atomic_t outputIsTerminal = 0;
// Counts the times the process was continued after a stop.
volatile sig_atomic_t continuedCount = 0;

// A break signal writes a byte here, so that a wait for a key that began just before the
// signal still ends.
int breakPipe[2] = {-1, -1};
volatile sig_atomic_t resized = 0;

constexpr int kFatalSignals[] = {SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,
                                 SIGFPE,  SIGSEGV, SIGSYS,  SIGXCPU,   SIGXFSZ,
                                 SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};
struct sigaction previousActions[NSIG];

void onBreakSignal(int) {
  const int saved = errno;
  requestBreak();
  const char byte = 1;
  [[maybe_unused]] ssize_t ignored = ::write(breakPipe[1], &byte, 1);
  errno = saved;
}

void onResize(int) {
  resized = 1;
}

// The terminal as the shell had it while the process is stopped; the stop itself cannot be
// caught, and the process group may be one that the kernel does not stop for these signals.
void onStopSignal(int) {
  const int saved = errno;
  restoreTerminalModes();
  if (outputIsTerminal) {
    [[maybe_unused]] ssize_t ignored = ::write(STDOUT_FILENO, "\x1b[0m", 4);
  }
  ::kill(::getpid(), SIGSTOP);
  errno = saved;
}

// Key mode again, unless the run was continued in the background: then the next read of the
// terminal stops it, and it comes back here once in the foreground.
void onContinue(int) {
  const int saved = errno;
  if (modesSaved && ::tcgetpgrp(modesFd) == ::getpgrp()) {
    ::tcsetattr(modesFd, TCSANOW, &keyModes);
  }
  continuedCount = continuedCount + 1;
  errno = saved;
}

void onFatalSignal(int signal, siginfo_t* info, void*) {
  restoreTerminalModes();
  if (outputIsTerminal) {
    [[maybe_unused]] ssize_t ignored = ::write(STDOUT_FILENO, "\x1b[0m", 4);
  }
  // Hand the signal on to whatever had it before (the default action, a sanitizer). A fault
  // happens again when the handler returns; a sent signal is sent once more.
  ::sigaction(signal, &previousActions[signal], nullptr);
  if (info == nullptr || info->si_code <= 0 || signal == SIGABRT) ::raise(signal);
}

void install(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

void drainBreakPipe() {
  char bytes[16];
  while (::read(breakPipe[0], bytes, sizeof bytes) > 0) {
  }
}

}  // namespace

TerminalSize terminalSize(int fd) {
  struct winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return {};
  return TerminalSize{size.ws_col, size.ws_row};
}

void restoreTerminalModes() {
  if (modesSaved) ::tcsetattr(modesFd, TCSANOW, &savedModes);
}

void enterKeyMode(int fd) {
  if (::tcgetattr(fd, &savedModes) != 0) return;
  struct termios modes = savedModes;
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  modes.c_lflag |= ISIG;
  // Enter reads as CR, and Ctrl-S, Ctrl-Q are keys rather than a halt of the output.
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  // Ctrl-C is the one key that ends the run: no stopping or quitting behind its back, which
  // would leave the terminal in these modes.
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  keyModes = modes;
  modesFd = fd;
  modesSaved = 1;
  static const bool registered = std::atexit(restoreTerminalModes) == 0;
  (void)registered;
  ::tcsetattr(fd, TCSANOW, &modes);
}

void installSignalHandlers(bool outputToTerminal) {
  outputIsTerminal = outputToTerminal ? 1 : 0;
  if (breakPipe[0] < 0 && ::pipe2(breakPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    breakPipe[0] = breakPipe[1] = -1;
  }
  // From here on a break counts, also one that comes before the run begins.
  clearBreak();
  if (breakPipe[0] >= 0) drainBreakPipe();
  // Without SA_RESTART: a read blocked on the keyboard returns.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) install(signal, onBreakSignal, 0);
  install(SIGPIPE, SIG_IGN, 0);  // the write fails with EPIPE instead
  if (outputToTerminal) install(SIGWINCH, onResize, SA_RESTART);
  for (int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int blocked : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT}) sigaddset(&action.sa_mask, blocked);
    ::sigaction(signal, &action, nullptr);
  }
  install(SIGCONT, onContinue, SA_RESTART);
  for (int signal : kFatalSignals) {
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, &previousActions[signal]);
  }
}

int writeEvery(int fd, std::string_view bytes) {
  using Clock = std::chrono::steady_clock;
  bool broken = false;
  Clock::time_point giveUpAt;
  while (!bytes.empty()) {
    // Waits for room first, so that a write never blocks where a break cannot end it: a pipe
    // with room takes up to PIPE_BUF bytes at once.
    if (!broken && breakRequested()) {
      broken = true;
      giveUpAt = Clock::now() + std::chrono::milliseconds(kStalledOutputMilliseconds);
    }
    struct pollfd watched[2] = {{fd, POLLOUT, 0}, {breakPipe[0], POLLIN, 0}};
    int timeout = -1;
    if (broken) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(giveUpAt - Clock::now());
      timeout = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    const int ready = ::poll(watched, broken || breakPipe[0] < 0 ? 1 : 2, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return errno;
    if (ready == 0) return kOutputStalled;
    if (watched[0].revents == 0) {
      if (!breakRequested()) drainBreakPipe();  // nothing that counts any more
      continue;                                 // a break: given its grace above
    }
    const ssize_t written =
        ::write(fd, bytes.data(), std::min<std::size_t>(bytes.size(), PIPE_BUF));
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;  // poll waits for room again
    } else {
      return written < 0 ? errno : EIO;
    }
  }
  return 0;
}

void writeAll(int fd, std::string_view bytes) {
  [[maybe_unused]] const int ignored = writeEvery(fd, bytes);
}

void InputKeyboard::take(const unsigned char* bytes, long count) {
  for (long i = 0; i < count; ++i) {
    if (fromTerminal_) {
      decoder_.feed(bytes[i]);
    } else {
      bytes_.push_back(bytes[i]);
    }
  }
}

int InputKeyboard::readKey() {
  for (;;) {
    if (fromTerminal_) {
      if (std::optional<int> key = decoder_.next()) return *key;
    } else if (!bytes_.empty()) {
      int key = bytes_.front();
      bytes_.pop_front();
      return key;
    }
    if (ended_) return kEndOfInput;

    struct pollfd watched[2] = {{fd_, POLLIN, 0}, {breakPipe[0], POLLIN, 0}};
    const int quiet = fromTerminal_ && decoder_.pending() ? kQuietMilliseconds : -1;
    const int ready = ::poll(watched, breakPipe[0] >= 0 ? 2 : 1, quiet);
    if (fromTerminal_ && continuedSeen_ != static_cast<unsigned long>(continuedCount)) {
      // Stopped and continued: what was typed meanwhile is no answer, and the shell may have
      // written over the screen.
      continuedSeen_ = static_cast<unsigned long>(continuedCount);
      dropTypedAhead();
      if (redraw_ != nullptr) redraw_(redrawContext_);
      continue;
    }
    if (ready < 0) {
      if (errno == EINTR) continue;  // a break shows in the pipe
      ended_ = true;
      continue;
    }
    if (watched[1].revents & POLLIN) {
      drainBreakPipe();
      return kBreakKey;
    }
    if (ready == 0) {
      decoder_.timeout();
      continue;
    }
    unsigned char bytes[64];
    const ssize_t count = ::read(fd_, bytes, sizeof bytes);
    if (count > 0) {
      take(bytes, count);
    } else if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    } else {
      // The end of input, or a terminal that hung up: what was begun ends there.
      decoder_.timeout();
      ended_ = true;
    }
  }
}

void InputKeyboard::endPipedKeys() {
  if (fromTerminal_) return;
  bytes_.clear();
  ended_ = true;
}

void InputKeyboard::dropTypedAhead() {
  if (!fromTerminal_ || ended_) return;
  decoder_ = KeyDecoder();
  ::tcflush(fd_, TCIFLUSH);
}

TerminalSink::TerminalSink(int fd, bool colour)
    : fd_(fd), renderer_(terminalSize(fd), colour), continuedSeen_(continuedCount) {}

void TerminalSink::followChanges() {
  const auto continued = static_cast<unsigned long>(continuedCount);
  if (!resized && continued == continuedSeen_) return;
  resized = 0;
  continuedSeen_ = continued;
  renderer_.reset(terminalSize(fd_));
}

void TerminalSink::put(std::string_view bytes) {
  if (gone_) return;
  const int error = writeEvery(fd_, bytes);
  if (error == 0) return;
  gone_ = true;
  // A terminal that hung up ends the run as a break would; one that stalled after a break is
  // left behind.
  if (error != kOutputStalled) noteOutputFailure(255);
}

void TerminalSink::present(const Screen& screen) {
  shown_ = &screen;
  followChanges();
  put(renderer_.render(screen));
}

void TerminalSink::redraw() {
  if (shown_ == nullptr) return;
  renderer_.reset(terminalSize(fd_));
  continuedSeen_ = static_cast<unsigned long>(continuedCount);
  put(renderer_.render(*shown_));
}

void TerminalSink::noteAside(std::string_view line) {
  below_.emplace_back(line);
}

void TerminalSink::noteTotals(const std::vector<std::string>& lines) {
  if (!lines.empty()) totals_ = lines.back();
}

void TerminalSink::noteAfterTotals(std::string_view line) {
  afterTotals_ = line;
}

void TerminalSink::finish(const Screen& screen) {
  followChanges();
  std::vector<std::string> below = below_;
  if (!totals_.empty()) below.push_back(totals_);
  put(renderer_.finish(
      screen, withLineBelow(belowTheScreen(below, terminalSize(fd_).columns), afterTotals_)));
}

void TextSink::emit(std::string_view bytes) {
  const int error = closedAtStart_ ? EBADF : writeEvery(fd_, bytes);
  if (error == 0) return;
  if (error == kOutputStalled) {
    lost();
  } else {
    lost(closedAtStart_
             ? DiagnosticLine("postsift: cannot write the transcript: standard output is closed")
             : DiagnosticLine("postsift: cannot write the transcript to standard output: ")
                   .host(std::strerror(error)));
  }
}

}  // namespace postsift::platform::posix
