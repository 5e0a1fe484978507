#include "terminal/pty_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace postsift::testing {

namespace {

using Clock = std::chrono::steady_clock;

void fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Appends what `fd` has to `into`; false at its end or when nothing is there.
bool drain(int fd, std::string& into) {
  char buffer[4096];
  const ssize_t count = ::read(fd, buffer, sizeof buffer);
  if (count <= 0) return false;
  into.append(buffer, static_cast<std::size_t>(count));
  return true;
}

}  // namespace

PtyRun::PtyRun(const std::filesystem::path& directory, const PtyOptions& options)
    : outputToPipe_(options.outputToPipe), terminal_(options.rows, options.columns) {
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) fail("openpty");
  ::tcgetattr(slave_, &modesBefore_);
  int outputPipe[2] = {-1, -1};
  int errorPipe[2];
  int inputPipe[2] = {-1, -1};
  if (options.outputToPipe && ::pipe(outputPipe) != 0) fail("pipe");
  if (options.input && ::pipe(inputPipe) != 0) fail("pipe");
  if (::pipe(errorPipe) != 0) fail("pipe");

  std::vector<std::string> words{POSTSIFT_BINARY};
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string where = directory.string();

  pid_ = ::fork();
  if (pid_ < 0) fail("fork");
  if (pid_ == 0) {
    // The child: a session of its own with the pseudo-terminal as its controlling terminal.
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    ::dup2(options.input ? inputPipe[0] : slave_, STDIN_FILENO);
    ::dup2(options.outputToPipe ? outputPipe[1] : slave_, STDOUT_FILENO);
    ::dup2(errorPipe[1], STDERR_FILENO);
    ::closefrom(3);
    if (options.unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(125);
    }
    if (::chdir(where.c_str()) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // The slave stays open here, so that its modes can be read after the program ends.
  ::close(errorPipe[1]);
  errorPipe_ = errorPipe[0];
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
  for (int fd : {master_, slave_, outputPipe_, errorPipe_}) {
    if (fd >= 0) ::close(fd);
  }
}

void PtyRun::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(master_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      fail("write to the terminal");
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void PtyRun::resize(int rows, int columns) {
  pump(0);  // what was drawn at the old size is read at the old size
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master_, TIOCSWINSZ, &size);
  terminal_.resize(rows, columns);
}

void PtyRun::signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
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
    if ((watched[i].revents & (POLLIN | POLLHUP)) == 0) continue;
    const int fd = watched[i].fd;
    if (fd == master_) {
      std::string& into = outputToPipe_ ? terminalBytes_ : output_;
      const std::size_t before = into.size();
      while (drain(fd, into)) got = true;
      terminal_.feed(std::string_view(into).substr(before));
    } else if (fd == outputPipe_) {
      while (drain(fd, output_)) got = true;
    } else {
      while (drain(fd, errors_)) got = true;
    }
  }
  return got;
}

bool PtyRun::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    pump(20);
  }
  return true;
}

int PtyRun::finish(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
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
  pid_ = -1;
  // The terminal hands on the last output a moment after the writer is gone.
  while (pump(100)) {
  }
  if (killed || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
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
