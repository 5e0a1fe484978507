#include "terminal/pty_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "tools/fastclock.h"

extern char** environ;

namespace postsift::testing {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Written to the terminal behind the program's last output, so that the reader knows when it
// has all of it.
constexpr std::string_view kEndMark = "\x1b_postsift-end\x1b\\";
// A key typed on the terminal reaches its input queue, or raises its signal, a moment after the
// write returns: when it was typed before the program was seen in the held wait, the time given
// to it before that wait ends.
constexpr auto kSignalSettle = 50ms;

void fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

enum class Drained { kSome, kNothing, kEnd };

// Appends what `fd` has to `into`.
Drained drain(int fd, std::string& into) {
  char buffer[4096];
  const ssize_t count = ::read(fd, buffer, sizeof buffer);
  if (count > 0) {
    into.append(buffer, static_cast<std::size_t>(count));
    return Drained::kSome;
  }
  if (count == 0 || (errno != EAGAIN && errno != EINTR)) return Drained::kEnd;
  return Drained::kNothing;
}

// Writes all of `bytes` to `fd`; `what` names it when that fails.
void writeAll(int fd, std::string_view bytes, const char* what) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      fail(what);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The length of the longest end of `text` that begins `mark`, but is not the whole of it.
std::size_t partialMarkAtEnd(std::string_view text, std::string_view mark) {
  for (std::size_t length = std::min(text.size(), mark.size() - 1); length > 0; --length) {
    if (text.substr(text.size() - length) == mark.substr(0, length)) return length;
  }
  return 0;
}

// The same for any of postsift_fastclock's marks.
std::size_t partialFastclockMarkAtEnd(std::string_view text) {
  return std::max({partialMarkAtEnd(text, fastclock::kWaitMark),
                   partialMarkAtEnd(text, fastclock::kHeldMark),
                   partialMarkAtEnd(text, fastclock::kBreakMark)});
}

// Erases each `mark` from `text`; whether there was one.
bool eraseMarks(std::string& text, std::string_view mark) {
  bool found = false;
  for (std::size_t at; (at = text.find(mark)) != std::string::npos;) {
    text.erase(at, mark.size());
    found = true;
  }
  return found;
}

// This process's environment with postsift_fastclock's settings replaced by `settings`, the
// terminal's conventions by those of an xterm, and then `changes` made ("NAME=value" sets,
// "NAME" takes away).
std::vector<std::string> childEnvironment(const std::vector<std::string>& settings,
                                          const std::vector<std::string>& changes) {
  std::vector<std::string> variables;
  std::vector<std::string> replaced = {fastclock::kMarkWaitsVariable,
                                       fastclock::kHoldFirstWaitVariable,
                                       fastclock::kHoldWaitLengthVariable, "TERM", "NO_COLOR"};
  for (const std::string& change : changes) replaced.push_back(change.substr(0, change.find('=')));
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable = *entry;
    bool ours = false;
    for (const std::string& name : replaced) ours = ours || variable.starts_with(name + "=");
    if (!ours) variables.emplace_back(variable);
  }
  variables.insert(variables.end(), settings.begin(), settings.end());
  bool termChanged = false;
  for (const std::string& change : changes) {
    termChanged = termChanged || change.substr(0, change.find('=')) == "TERM";
    if (change.find('=') != std::string::npos) variables.push_back(change);
  }
  if (!termChanged) variables.emplace_back("TERM=xterm");
  return variables;
}

}  // namespace

PtyRun::PtyRun(const std::filesystem::path& directory, const PtyOptions& options)
    : outputToPipe_(options.outputToPipe),
      marksWaits_(!options.realClock && !options.outputToPipe),
      terminal_(options.columns, options.rows) {
  if (options.realClock && options.holdFirstWait) {
    throw std::invalid_argument("only postsift_fastclock holds a wait");
  }
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) fail("openpty");
  ::tcgetattr(slave_, &modesBefore_);
  int outputPipe[2] = {-1, -1};
  int errorPipe[2];
  int inputPipe[2] = {-1, -1};
  int holdPipe[2] = {-1, -1};
  if (options.outputToPipe && ::pipe(outputPipe) != 0) fail("pipe");
  if (options.input && ::pipe(inputPipe) != 0) fail("pipe");
  if (options.holdFirstWait && ::pipe(holdPipe) != 0) fail("pipe");
  if (::pipe(errorPipe) != 0) fail("pipe");

  // The held wait reads descriptor 3 of the program.
  constexpr int kHoldDescriptor = 3;
  std::vector<std::string> settings;
  if (marksWaits_) settings.push_back(std::string(fastclock::kMarkWaitsVariable) + "=1");
  if (options.holdFirstWait) {
    settings.push_back(std::string(fastclock::kHoldFirstWaitVariable) + "=" +
                       std::to_string(kHoldDescriptor));
    if (options.holdWaitOf != 0) {
      settings.push_back(std::string(fastclock::kHoldWaitLengthVariable) + "=" +
                         std::to_string(options.holdWaitOf));
    }
  }
  std::vector<std::string> variables = childEnvironment(settings, options.environment);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  std::vector<std::string> words{!options.program.empty() ? options.program.string()
                                 : options.realClock      ? POSTSIFT_BINARY
                                                          : POSTSIFT_FASTCLOCK_BINARY};
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string where = directory.string();

  started_ = Clock::now();
  pid_ = ::fork();
  if (pid_ < 0) fail("fork");
  if (pid_ == 0) {
    // The child: a session of its own with the pseudo-terminal as its controlling terminal.
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    ::dup2(options.input ? inputPipe[0] : slave_, STDIN_FILENO);
    ::dup2(options.outputToPipe ? outputPipe[1] : slave_, STDOUT_FILENO);
    ::dup2(options.errorsToTerminal ? slave_ : errorPipe[1], STDERR_FILENO);
    if (options.holdFirstWait) ::dup2(holdPipe[0], kHoldDescriptor);
    ::closefrom(options.holdFirstWait ? kHoldDescriptor + 1 : 3);
    if (options.unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(125);
    }
    if (::chdir(where.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // The slave stays open here, so that its modes can be read after the program ends.
  ::close(errorPipe[1]);
  errorPipe_ = errorPipe[0];
  if (options.holdFirstWait) {
    ::close(holdPipe[0]);
    holdPipe_ = holdPipe[1];
  }
  if (options.input) {
    // Small enough for the pipe's buffer; the program sees its end once it read it all.
    ::close(inputPipe[0]);
    if (::write(inputPipe[1], options.input->data(), options.input->size()) !=
        static_cast<ssize_t>(options.input->size())) {
      fail("write to the input pipe");
    }
    ::close(inputPipe[1]);
  }
  if (options.outputToPipe) {
    ::close(outputPipe[1]);
    outputPipe_ = outputPipe[0];
  }
  for (int fd : {master_, errorPipe_, outputPipe_}) {
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
}

PtyRun::~PtyRun() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  for (int fd : {master_, slave_, outputPipe_, errorPipe_, holdPipe_}) {
    if (fd >= 0) ::close(fd);
  }
}

void PtyRun::send(std::string_view bytes) {
  if (holdPipe_ >= 0) {
    pump(0);
    if (heldSeen_) {
      // The program reads no key in the wait: each key stays in the terminal's input queue,
      // except the one that raises SIGINT, which also empties it.
      const struct termios now = modes();
      for (const char c : bytes) {
        if ((now.c_lflag & ISIG) != 0 && static_cast<cc_t>(c) == now.c_cc[VINTR]) {
          breakWhileHeld_ = true;
          if ((now.c_lflag & NOFLSH) == 0) keysWhileHeld_ = 0;
        } else {
          ++keysWhileHeld_;
        }
      }
    } else {
      sentWhileHeld_ = true;
    }
  }
  writeAll(master_, bytes, "write to the terminal");
}

void PtyRun::resize(int columns, int rows) {
  // What was drawn at the old size is read at the old size.
  pump(0);
  while (advance(true)) {
  }
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master_, TIOCSWINSZ, &size);
  terminal_.resize(columns, rows);
}

void PtyRun::signal(int signal) {
  if (pid_ <= 0) return;
  if (holdPipe_ >= 0 && (signal == SIGINT || signal == SIGTERM || signal == SIGHUP)) {
    pump(0);
    if (heldSeen_) breakWhileHeld_ = true;
  }
  ::kill(pid_, signal);
}

bool PtyRun::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    pump(5);
  }
  return true;
}

bool PtyRun::awaitHeld(std::chrono::milliseconds limit) {
  if (holdPipe_ < 0) return false;
  return pumpUntil([&] { return heldSeen_; }, limit);
}

void PtyRun::releaseWait() {
  if (holdPipe_ < 0) return;
  // Each condition is given a bounded while: a program that never gets there fails the test
  // that relies on it.
  constexpr auto kArrival = 10s;
  if (breakWhileHeld_) pumpUntil([&] { return breakSeen_; }, kArrival);
  if (keysWhileHeld_ > 0) {
    pumpUntil(
        [&] {
          int queued = 0;
          return ::ioctl(slave_, FIONREAD, &queued) == 0 && queued >= keysWhileHeld_;
        },
        kArrival);
  }
  if (sentWhileHeld_) {
    const auto until = Clock::now() + kSignalSettle;
    while (Clock::now() < until) pump(5);
  }
  ::close(holdPipe_);
  holdPipe_ = -1;
}

bool PtyRun::waitStopped(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  const std::string statFile = "/proc/" + std::to_string(pid_) + "/stat";
  do {
    std::FILE* stat = std::fopen(statFile.c_str(), "r");
    if (stat == nullptr) return false;
    char text[512] = {};
    const std::size_t got = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    // The state follows the command name in parentheses, which may hold anything.
    const std::string_view line(text, got);
    const std::size_t close = line.rfind(") ");
    if (close != std::string_view::npos && close + 2 < line.size() && line[close + 2] == 'T') {
      return true;
    }
    pump(10);
  } while (Clock::now() < deadline);
  return false;
}

void PtyRun::showFromElsewhere(std::string_view bytes) {
  writeAll(slave_, bytes, "write to the terminal's screen");
}

bool PtyRun::pump(int milliseconds) {
  struct pollfd watched[3];
  nfds_t count = 0;
  for (int fd : {master_, errorPipe_, outputPipe_}) {
    if (fd >= 0) watched[count++] = {fd, POLLIN, 0};
  }
  if (::poll(watched, count, milliseconds) <= 0) return false;
  bool got = false;
  for (nfds_t i = 0; i < count; ++i) {
    if ((watched[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    const int fd = watched[i].fd;
    std::string& into = fd == master_ ? incoming_ : fd == outputPipe_ ? output_ : errors_;
    Drained drained;
    while ((drained = drain(fd, into)) == Drained::kSome) got = true;
    if (fd == master_) takeHoldMarks();
    // A pipe at its end is read no more; the terminal never ends while the slave is open here.
    if (drained == Drained::kEnd && fd != master_) {
      ::close(fd);
      (fd == outputPipe_ ? outputPipe_ : errorPipe_) = -1;
    }
  }
  return got;
}

void PtyRun::takeHoldMarks() {
  if (!marksWaits_) return;
  heldSeen_ = eraseMarks(incoming_, fastclock::kHeldMark) || heldSeen_;
  breakSeen_ = eraseMarks(incoming_, fastclock::kBreakMark) || breakSeen_;
}

bool PtyRun::advance(bool all) {
  std::size_t shown = incoming_.size();
  std::size_t skipped = 0;
  if (marksWaits_ && !all) {
    const std::size_t mark = incoming_.find(fastclock::kWaitMark);
    if (mark != std::string::npos) {
      shown = mark;
      skipped = fastclock::kWaitMark.size();
    } else {
      shown -= partialFastclockMarkAtEnd(incoming_);
    }
  } else if (marksWaits_) {
    eraseMarks(incoming_, fastclock::kWaitMark);
    shown = incoming_.size();
  }
  if (shown == 0 && skipped == 0) return false;
  std::string& into = outputToPipe_ ? terminalBytes_ : output_;
  into.append(incoming_, 0, shown);
  terminal_.feed(std::string_view(incoming_).substr(0, shown));
  incoming_.erase(0, shown + skipped);
  return true;
}

bool PtyRun::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    // Up to the next wait first: the screen as it stood then may be the one awaited.
    if (advance()) continue;
    if (Clock::now() >= deadline) return false;
    pump(20);
  }
  return true;
}

int PtyRun::finish(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  releaseWait();
  int status = 0;
  bool killed = false;
  for (;;) {
    pump(20);
    const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) break;
    if (Clock::now() >= deadline && !killed) {
      ::kill(pid_, SIGKILL);
      killed = true;
    }
  }
  runTime_ = Clock::now() - started_;
  pid_ = -1;

  // The terminal hands on the last output a moment after the writer is gone: the end mark
  // comes out behind it. Nothing else writes to the terminal now, so it cannot block.
  ::fcntl(slave_, F_SETFL, ::fcntl(slave_, F_GETFL) | O_NONBLOCK);
  std::string_view mark = kEndMark;
  const auto giveUp = Clock::now() + 5s;
  std::size_t markAt = std::string::npos;
  while (Clock::now() < giveUp) {
    if (!mark.empty()) {
      const ssize_t written = ::write(slave_, mark.data(), mark.size());
      if (written > 0) mark.remove_prefix(static_cast<std::size_t>(written));
    }
    if (mark.empty() && markAt == std::string::npos) markAt = incoming_.find(kEndMark);
    if (markAt != std::string::npos && errorPipe_ < 0 && outputPipe_ < 0) break;
    pump(20);
  }
  if (markAt != std::string::npos) incoming_.erase(markAt, kEndMark.size());
  while (advance(true)) {
  }
  takeReport();
  if (killed || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void PtyRun::takeReport() {
  if (!errors_.ends_with('\n')) return;
  const std::size_t start = errors_.rfind('\n', errors_.size() - 2) + 1;  // npos + 1 is 0
  const std::string_view line = std::string_view(errors_).substr(start);
  if (!line.starts_with(fastclock::kReportStart)) return;
  RecordedWaits waits;
  if (std::sscanf(std::string(line).c_str(), "waits=%llu waited_ms=%llu", &waits.count,
                  &waits.milliseconds) != 2) {
    return;
  }
  recordedWaits_ = waits;
  errors_.erase(start);
}

struct termios PtyRun::modes() const {
  struct termios now {};
  ::tcgetattr(slave_, &now);
  return now;
}

bool PtyRun::echoes() {
  const std::string& seen = outputToPipe_ ? terminalBytes_ : output_;
  const std::size_t before = seen.size();
  send("echo?");
  waitUntil([&] { return seen.size() >= before + 5; }, std::chrono::seconds(2));
  return seen.substr(before) == "echo?";
}

}  // namespace postsift::testing
