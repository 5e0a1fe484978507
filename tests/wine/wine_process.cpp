/*
 * Runs programs under a time limit with their standard streams in scratch files, and turns what
 * they leave behind into values tests can compare. Started launches the child in its constructor
 * and wait() collects the result, so two programs can run side by side between the two calls. Wine
 * supplies the command words and environment that callers hand to Started. The remaining functions
 * read a folder tree or the console driver's printed dumps and report where a dump departs from an
 * expected screen.
 */
#include "wine/wine_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "board_plan/board_plan.h"
#include "text/cp437.h"

namespace postsift::testing {

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path scratchFile(const std::string& kind) {
  // The process id keeps test processes apart, and the counter keeps files within one process
  // apart.
  static int serial = 0;
  return fs::temp_directory_path() /
         ("postsift-wine-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + kind);
}

}  // namespace

Started::Started(const std::vector<std::string>& command, const fs::path& directory,
                 const std::string& input, const std::vector<std::string>& environment,
                 int limitSeconds)
    : outputFile_(scratchFile(".out")), errorFile_(scratchFile(".err")) {
  const fs::path inputFile = scratchFile(".in");
  writeFile(inputFile, input);
  // Bounded in time: killed, and its children with it, when it does not end.
  std::vector<std::string> words = {"timeout", "-k", "5", std::to_string(limitSeconds)};
  // With a limit of 60, timeout sends TERM after 60 seconds and KILL 5 seconds later if the
  // command is still there.
  words.insert(words.end(), command.begin(), command.end());
  // Close-on-exec keeps these descriptors out of the program; the dup2 copies on 0, 1 and 2 lack
  // the flag and survive.
  const int in = ::open(inputFile.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(outputFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = ::open(errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  pid_ = ::fork();
  if (pid_ == 0) {
    if (in < 0 || out < 0 || err < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
    // As from a shell: no signal blocked or ignored.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Ignored signals would stay ignored across exec. The calls for SIGKILL and SIGSTOP fail,
    // which does no harm.
    for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // putenv keeps the pointer it is given, hence the copy; settings add to the inherited
    // environment or replace entries of the same name.
    for (const std::string& setting : environment) ::putenv(::strdup(setting.c_str()));
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  for (int fd : {in, out, err}) {
    if (fd >= 0) ::close(fd);
  }
  // The child holds its own open descriptor, so it can still read the input after the name is
  // gone.
  fs::remove(inputFile);
}

std::string Started::outputSoFar() const {
  // Works only until wait() removes the file; after that the result is empty.
  return readText(outputFile_);
}

Finished Started::wait() {
  Finished done;
  int status = 0;
  // A failed fork, or a death by signal, leaves exitCode at its initial -1.
  if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) {
    done.exitCode = WEXITSTATUS(status);
    // timeout reports 124 when the limit passed and 137 (128 + 9) when KILL was needed; a
    // program's own 124 or 137 reads the same.
    if (done.exitCode == 124 || done.exitCode == 137) done.exitCode = -1;  // timed out
  }
  done.output = readText(outputFile_);
  done.errors = readText(errorFile_);
  fs::remove(outputFile_);
  fs::remove(errorFile_);
  return done;
}

bool Wine::present() {
  return std::string(POSTSIFT_WINE).size() != 0;
}

void Wine::prepare() {
  if (fs::exists(fs::path(POSTSIFT_WINE_PREFIX) / "system.reg")) return;
  Started(command({"wineboot", "--init"}), fs::temp_directory_path(), "", environment(), 120)
      .wait();
}

void Wine::endSession() {
  // The first call tells the server to stop, the second waits until it has gone, so a following
  // session cannot meet the old one.
  Started({POSTSIFT_WINESERVER, "-k"}, fs::temp_directory_path(), "", environment()).wait();
  Started({POSTSIFT_WINESERVER, "-w"}, fs::temp_directory_path(), "", environment()).wait();
}

fs::path Wine::driveC() {
  return fs::path(POSTSIFT_WINE_PREFIX) / "drive_c";
}

std::vector<std::string> Wine::command(const std::vector<std::string>& exeAndArguments,
                                       bool display) {
  std::vector<std::string> words;
  // With -a, xvfb-run picks a free display number itself.
  if (display) words = {POSTSIFT_XVFB_RUN, "-a"};
  words.push_back(POSTSIFT_WINE);
  words.insert(words.end(), exeAndArguments.begin(), exeAndArguments.end());
  return words;
}

std::vector<std::string> Wine::environment() {
  return {"WINEDEBUG=-all", std::string("WINEPREFIX=") + POSTSIFT_WINE_PREFIX};
}

Files snapshot(const fs::path& folder) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Relative names with forward slashes let snapshots of two different roots compare equal.
    const std::string name = fs::relative(entry.path(), folder).generic_string();
    // Links, like directories, get an empty entry, so their targets are not read.
    files[name] = entry.is_regular_file() && !entry.is_symlink() ? readFile(entry.path())
                                                                 : std::vector<std::uint8_t>{};
  }
  return files;
}

std::vector<ConsoleDump> consoleDumps(const std::string& driverOutput) {
  std::vector<ConsoleDump> dumps;
  std::istringstream lines(driverOutput);
  std::string line;
  while (std::getline(lines, line)) {
    ConsoleDump dump;
    if (std::sscanf(line.c_str(), "screen %d %d", &dump.column, &dump.row) != 2) continue;
    // The row count is tested first, so the line after a full dump is left for the outer loop.
    for (int row = 0; row < platform::kScreenRows && std::getline(lines, line); ++row) {
      // Each cell is six hex digits: "004107" gives unit 0x41 and attribute 0x07.
      for (std::size_t at = 0; at + 6 <= line.size(); at += 6) {
        const auto unit = static_cast<char32_t>(std::stoul(line.substr(at, 4), nullptr, 16));
        const auto attribute =
            static_cast<std::uint8_t>(std::stoul(line.substr(at + 4, 2), nullptr, 16));
        // A glyph that is no code page 437 one shows as 0xFF 0x00, which no screen holds.
        dump.cells.push_back(platform::Cell{cp437Byte(unit).value_or(0), attribute});
      }
    }
    // A dump cut short is dropped, since cell() indexes without a bounds check.
    if (dump.cells.size() == platform::kScreenColumns * platform::kScreenRows) {
      dumps.push_back(dump);
    }
  }
  return dumps;
}

std::string screenDifferences(const platform::Screen& expected, const ConsoleDump& shown) {
  std::ostringstream out;
  int listed = 0;
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    for (int column = 1; column <= platform::kScreenColumns; ++column) {
      const platform::Cell& a = expected.cell(column, row);
      const platform::Cell& b = shown.cell(column, row);
      // Only differing cells raise the count: the first 20 are listed, later ones skipped. The
      // cursor is still compared below.
      if (a == b || ++listed > 20) continue;
      out << "(" << column << "," << row << "): Linux '" << a.character << "' " << int{a.attribute}
          << ", Windows '" << b.character << "' " << int{b.attribute} << "\n";
    }
  }
  if (expected.column() != shown.column || expected.row() != shown.row) {
    out << "cursor: Linux (" << expected.column() << "," << expected.row() << "), Windows ("
        << shown.column << "," << shown.row << ")\n";
  }
  return out.str();
}

}  // namespace postsift::testing
