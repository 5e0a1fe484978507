#include "platform/posix/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/cp437.h"
#include "platform/process.h"
#include "platform/transcript.h"

namespace postsift::platform::posix {

namespace {

// How long a lone ESC waits for the rest of an escape sequence.
constexpr int kQuietMilliseconds = 50;

struct termios savedModes;
int modesFd = -1;
volatile sig_atomic_t modesSaved = 0;
volatile sig_atomic_t outputIsTerminal = 0;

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

TerminalSize terminalSize(int fd) {
  struct winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return {};
  return TerminalSize{size.ws_col, size.ws_row};
}

}  // namespace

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
  // Without SA_RESTART: a read blocked on the keyboard returns.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) install(signal, onBreakSignal, 0);
  install(SIGPIPE, SIG_IGN, 0);
  if (outputToTerminal) install(SIGWINCH, onResize, SA_RESTART);
  for (int signal : kFatalSignals) {
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, &previousActions[signal]);
  }
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      struct pollfd ready {
        fd, POLLOUT, 0
      };
      ::poll(&ready, 1, -1);
    } else {
      return;  // the terminal or pipe is gone (EIO, EPIPE): nobody is left to see it
    }
  }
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

void InputKeyboard::dropTypedAhead() {
  if (!fromTerminal_ || ended_) return;
  decoder_ = KeyDecoder();
  ::tcflush(fd_, TCIFLUSH);
}

TerminalSink::TerminalSink(int fd) : fd_(fd), renderer_(terminalSize(fd)) {}

void TerminalSink::followResize() {
  if (!resized) return;
  resized = 0;
  renderer_.reset(terminalSize(fd_));
}

void TerminalSink::present(const Screen& screen) {
  followResize();
  writeAll(fd_, renderer_.render(screen));
}

void TerminalSink::noteTotals(const std::vector<std::string>& lines) {
  if (!lines.empty()) totals_ = lines.back();
}

void TerminalSink::finish(const Screen& screen) {
  followResize();
  writeAll(fd_, renderer_.finish(screen));
  if (!totals_.empty()) writeAll(fd_, totalsBelowScreen(screen, totals_));
}

void TextSink::emit(std::string_view bytes) {
  writeAll(fd_, bytes);
}

}  // namespace postsift::platform::posix
