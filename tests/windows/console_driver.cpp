// Runs a Windows console program the way a user at a console would, for tests on a host that
// has only wine: the program gets a console of this driver's own, keys are typed into its
// input, and what the console window shows is printed to the driver's standard output.
//
//   postsift_console_driver [--hold FILE]... [--pipe] [STEP]... -- PROGRAM [ARGUMENT]...
//
// --hold FILE  opens FILE for reading, others denied writing (a board holding it), before the
//              program starts, and keeps it open until the program has ended.
// --hold-all FILE  the same, others denied reading as well.
// --lock FILE  opens FILE sharing everything, and locks all of it against others.
// --pipe       no console: the program gets the driver's standard handles; no STEP applies.
// --errors-on-console  the program's standard error is the console too (else the driver's).
// --alone      the program gets a console made for it alone, as a double-click gives it, its
//              three standard handles on it; the driver comes to it at the step attach=F.
// --window CxR the console's window is C columns by R rows, over a buffer of 80 columns by 300
//              rows (else both are 80 by 25).
// STEPs, in order, after the program has started:
//   attach=F   (--alone) waits until the file F exists, then attaches to the program's console:
//              only the steps after it see the console
//   wait=TEXT  waits until TEXT stands on the screen and the screen has stayed still a while
//   key=K      types a key: a letter or digit, ESC, ENTER, UP, DOWN, LEFT, RIGHT, F1, or
//              ESCVK (ESC as its virtual key with no character, as a console in a terminal
//              gives it)
//   break      a Ctrl-C to the program
//   signal=F   creates the file F (in the current directory): the test beside it may act now
//   await=F    waits until the file F exists: the test beside it has acted
//   end        waits for the program to end (what it left on the screen can be dumped next)
//   dump       prints the screen: "screen", the cursor's column and row, then 25 rows of 80
//              cells, each its UTF-16 code unit in 4 and its attribute in 2 hex digits
//   text       prints the buffer's lines above the cursor: "text N", then N lines in UTF-8,
//              trailing blanks removed, then "attributes" and each attribute used, in hex
// At the end: "exit N" with the program's exit code, and the driver exits with it; 250 when a
// step timed out or the program could not be started.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr DWORD kStepTimeoutMs = 20000;
constexpr int kFailed = 250;

HANDLE report = INVALID_HANDLE_VALUE;

void say(const std::string& text) {
  DWORD written = 0;
  ::WriteFile(report, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::wstring widen(const char* text) {
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), L'\0');
  if (size > 1) ::MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), size);
  return out;
}

// A command-line word as CommandLineToArgvW reads it back.
std::wstring quoted(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) return word;
  std::wstring out = L"\"";
  std::size_t slashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out.push_back(c);
  }
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

struct Cells {
  std::vector<CHAR_INFO> cells = std::vector<CHAR_INFO>(kColumns * kRows);
  COORD cursor{};
};

bool readScreen(HANDLE output, Cells& screen) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output, &info)) return false;
  SMALL_RECT region{info.srWindow.Left, info.srWindow.Top,
                    static_cast<SHORT>(info.srWindow.Left + kColumns - 1),
                    static_cast<SHORT>(info.srWindow.Top + kRows - 1)};
  if (!::ReadConsoleOutputW(output, screen.cells.data(), COORD{kColumns, kRows}, COORD{0, 0},
                            &region)) {
    return false;
  }
  screen.cursor = COORD{static_cast<SHORT>(info.dwCursorPosition.X - info.srWindow.Left + 1),
                        static_cast<SHORT>(info.dwCursorPosition.Y - info.srWindow.Top + 1)};
  return true;
}

bool shows(const Cells& screen, const std::wstring& text) {
  for (int row = 0; row < kRows; ++row) {
    std::wstring line;
    for (int column = 0; column < kColumns; ++column) {
      line.push_back(
          screen.cells[static_cast<std::size_t>(row * kColumns + column)].Char.UnicodeChar);
    }
    if (line.find(text) != std::wstring::npos) return true;
  }
  return false;
}

bool same(const Cells& a, const Cells& b) {
  for (std::size_t i = 0; i < a.cells.size(); ++i) {
    if (a.cells[i].Char.UnicodeChar != b.cells[i].Char.UnicodeChar ||
        a.cells[i].Attributes != b.cells[i].Attributes) {
      return false;
    }
  }
  return a.cursor.X == b.cursor.X && a.cursor.Y == b.cursor.Y;
}

// Until the text is shown and the screen (cursor included) has not changed for 300 ms: the
// program is then waiting, for a key or in one of its pauses.
bool waitFor(HANDLE output, HANDLE process, const std::wstring& text) {
  Cells last;
  DWORD stillSince = 0;
  const DWORD start = ::GetTickCount();
  while (::GetTickCount() - start < kStepTimeoutMs) {
    Cells now;
    if (readScreen(output, now) && shows(now, text)) {
      if (stillSince != 0 && same(now, last)) {
        if (::GetTickCount() - stillSince >= 300) return true;
      } else {
        stillSince = ::GetTickCount();
      }
      last = now;
    }
    if (::WaitForSingleObject(process, 20) == WAIT_OBJECT_0) {
      // Ended: what it left on the screen is all there will be.
      return readScreen(output, now) && shows(now, text);
    }
  }
  return false;
}

// Waits, up to a step's time, until the file `name` exists; whether it does.
bool awaitFile(const std::wstring& name) {
  const DWORD start = ::GetTickCount();
  while (::GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (::GetTickCount() - start >= kStepTimeoutMs) return false;
    ::Sleep(20);
  }
  return true;
}

void dump(HANDLE output) {
  Cells screen;
  if (!readScreen(output, screen)) {
    say("screen unreadable\n");
    return;
  }
  char line[16];
  std::snprintf(line, sizeof line, "screen %d %d\n", screen.cursor.X, screen.cursor.Y);
  std::string text = line;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const CHAR_INFO& cell = screen.cells[static_cast<std::size_t>(row * kColumns + column)];
      std::snprintf(line, sizeof line, "%04X%02X", static_cast<unsigned>(cell.Char.UnicodeChar),
                    static_cast<unsigned>(cell.Attributes & 0xFF));
      text += line;
    }
    text += "\n";
  }
  say(text);
}

void text(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output, &info)) {
    say("text unreadable\n");
    return;
  }
  const SHORT width = info.dwSize.X;
  const SHORT rows = info.dwCursorPosition.Y;
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width) * (rows > 0 ? rows : 1));
  SMALL_RECT region{0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(rows - 1)};
  if (rows > 0 &&
      !::ReadConsoleOutputW(output, cells.data(), COORD{width, rows}, COORD{0, 0}, &region)) {
    say("text unreadable\n");
    return;
  }
  std::string lines;
  bool used[256] = {};
  for (SHORT row = 0; row < rows; ++row) {
    std::wstring line;
    for (SHORT column = 0; column < width; ++column) {
      const CHAR_INFO& cell = cells[static_cast<std::size_t>(row * width + column)];
      line.push_back(cell.Char.UnicodeChar);
      used[cell.Attributes & 0xFF] = true;
    }
    line.erase(line.find_last_not_of(L' ') + 1);
    char utf8[1024];
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()),
                                           utf8, sizeof utf8, nullptr, nullptr);
    lines += std::string(utf8, static_cast<std::size_t>(size > 0 ? size : 0)) + "\n";
  }
  std::string attributes = "attributes";
  for (int a = 0; a < 256; ++a) {
    char hex[8];
    std::snprintf(hex, sizeof hex, " %02X", a);
    if (used[a]) attributes += hex;
  }
  say("text " + std::to_string(rows) + "\n" + lines + attributes + "\n");
}

bool keyOf(const std::string& name, WORD& virtualKey, wchar_t& character) {
  struct Named {
    const char* name;
    WORD key;
    wchar_t character;
  } const named[] = {{"ESC", VK_ESCAPE, 27}, {"ESCVK", VK_ESCAPE, 0}, {"ENTER", VK_RETURN, 13},
                     {"UP", VK_UP, 0},       {"DOWN", VK_DOWN, 0},    {"LEFT", VK_LEFT, 0},
                     {"RIGHT", VK_RIGHT, 0}, {"F1", VK_F1, 0}};
  for (const Named& n : named) {
    if (name == n.name) {
      virtualKey = n.key;
      character = n.character;
      return true;
    }
  }
  if (name.size() != 1) return false;
  const char c = name[0];
  character = static_cast<wchar_t>(c);
  virtualKey = static_cast<WORD>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return true;
}

bool typeKey(HANDLE input, const std::string& name) {
  WORD virtualKey = 0;
  wchar_t character = 0;
  if (!keyOf(name, virtualKey, character)) return false;
  INPUT_RECORD records[2]{};
  for (int i = 0; i < 2; ++i) {
    records[i].EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    key.bKeyDown = i == 0;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = virtualKey;
    key.wVirtualScanCode = static_cast<WORD>(::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    key.uChar.UnicodeChar = character;
    if (virtualKey == VK_UP || virtualKey == VK_DOWN || virtualKey == VK_LEFT ||
        virtualKey == VK_RIGHT) {
      key.dwControlKeyState = ENHANCED_KEY;
    }
  }
  DWORD written = 0;
  return ::WriteConsoleInputW(input, records, 2, &written) && written == 2;
}

// The driver shares the console, so a Ctrl-C reaches it too: it lets the program have it.
BOOL WINAPI ignoreBreak(DWORD) {
  return TRUE;
}

HANDLE openConsole(const wchar_t* name) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

int wmain() {
  int count = 0;
  LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  report = ::GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE errors = ::GetStdHandle(STD_ERROR_HANDLE);

  std::vector<std::string> steps;
  std::vector<HANDLE> held;
  bool pipe = false;
  bool errorsOnConsole = false;
  bool alone = false;
  int windowColumns = kColumns;
  int windowRows = kRows;
  int i = 1;
  for (; i < count; ++i) {
    const std::wstring word = words[i];
    if (word == L"--") break;
    if (word == L"--pipe") {
      pipe = true;
    } else if (word == L"--errors-on-console") {
      errorsOnConsole = true;
    } else if (word == L"--alone") {
      alone = true;
    } else if (word == L"--window" && i + 1 < count &&
               std::swscanf(words[i + 1], L"%dx%d", &windowColumns, &windowRows) == 2) {
      ++i;
    } else if ((word == L"--hold" || word == L"--hold-all" || word == L"--lock") && i + 1 < count) {
      const DWORD sharing = word == L"--hold"       ? FILE_SHARE_READ
                            : word == L"--hold-all" ? 0
                                                    : FILE_SHARE_READ | FILE_SHARE_WRITE;
      HANDLE file = ::CreateFileW(words[++i], GENERIC_READ | GENERIC_WRITE, sharing, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      OVERLAPPED whole{};
      if (file == INVALID_HANDLE_VALUE ||
          (word == L"--lock" &&
           !::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                         MAXDWORD, &whole))) {
        say("cannot hold the file: error " + std::to_string(::GetLastError()) + "\n");
        return kFailed;
      }
      held.push_back(file);
    } else {
      std::string step;
      for (wchar_t c : word) step.push_back(static_cast<char>(c));
      steps.push_back(step);
    }
  }
  if (i + 1 >= count) {
    say("usage: postsift_console_driver [--hold FILE]... [--pipe] [STEP]... -- PROGRAM ...\n");
    return kFailed;
  }
  std::wstring commandLine;
  for (int j = i + 1; j < count; ++j) {
    if (!commandLine.empty()) commandLine += L' ';
    commandLine += quoted(words[j]);
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  if (alone) {
    startup.dwFlags = 0;  // the new console's handles
  } else if (pipe) {
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = report;
    startup.hStdError = errors;
    for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
      ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
  } else {
    // A console of our own, 80 by 25; the program's standard error stays ours unless asked.
    ::FreeConsole();
    if (!::AllocConsole()) {
      say("no console: error " + std::to_string(::GetLastError()) + "\n");
      return kFailed;
    }
    input = openConsole(L"CONIN$");
    output = openConsole(L"CONOUT$");
    const bool small = windowColumns != kColumns || windowRows != kRows;
    const COORD buffer{kColumns, static_cast<SHORT>(small ? 300 : kRows)};
    SMALL_RECT window{0, 0, static_cast<SHORT>(windowColumns - 1),
                      static_cast<SHORT>(windowRows - 1)};
    ::SetConsoleScreenBufferSize(output, buffer);
    if (!::SetConsoleWindowInfo(output, TRUE, &window) && small) {
      say("cannot size the console window: error " + std::to_string(::GetLastError()) + "\n");
      return kFailed;
    }
    // Light grey on black, as a console starts by default.
    DWORD filled = 0;
    ::SetConsoleTextAttribute(output, 7);
    ::FillConsoleOutputAttribute(output, 7, static_cast<DWORD>(buffer.X * buffer.Y), COORD{0, 0},
                                 &filled);
    ::SetConsoleCtrlHandler(ignoreBreak, TRUE);
    ::SetHandleInformation(errors, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = errorsOnConsole ? output : errors;
  }

  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, !alone,
                        alone ? CREATE_NEW_CONSOLE : 0, nullptr, nullptr, &startup, &process)) {
    say("cannot start the program: error " + std::to_string(::GetLastError()) + "\n");
    return kFailed;
  }

  bool failed = false;
  for (const std::string& step : pipe ? std::vector<std::string>{} : steps) {
    if (step.rfind("attach=", 0) == 0) {
      const bool there = awaitFile(widen(step.c_str() + 7));
      ::FreeConsole();
      if (!there || !::AttachConsole(process.dwProcessId)) {
        say("cannot attach to the program's console: " + step.substr(7) + "\n");
        failed = true;
        break;
      }
      input = openConsole(L"CONIN$");
      output = openConsole(L"CONOUT$");
      ::SetConsoleCtrlHandler(ignoreBreak, TRUE);
    } else if (step.rfind("wait=", 0) == 0) {
      if (!waitFor(output, process.hProcess, widen(step.c_str() + 5))) {
        say("timed out waiting for: " + step.substr(5) + "\n");
        dump(output);
        failed = true;
        break;
      }
    } else if (step.rfind("key=", 0) == 0) {
      if (!typeKey(input, step.substr(4))) {
        say("cannot type: " + step.substr(4) + "\n");
        failed = true;
        break;
      }
    } else if (step.rfind("signal=", 0) == 0) {
      HANDLE mark = ::CreateFileW(widen(step.c_str() + 7).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (mark == INVALID_HANDLE_VALUE) {
        say("cannot create: " + step.substr(7) + "\n");
        failed = true;
        break;
      }
      ::CloseHandle(mark);
    } else if (step.rfind("await=", 0) == 0) {
      if (!awaitFile(widen(step.c_str() + 6))) {
        say("timed out waiting for the file: " + step.substr(6) + "\n");
        failed = true;
        break;
      }
    } else if (step == "break") {
      ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    } else if (step == "end") {
      if (::WaitForSingleObject(process.hProcess, kStepTimeoutMs) != WAIT_OBJECT_0) {
        say("the program did not end\n");
        failed = true;
        break;
      }
    } else if (step == "dump") {
      dump(output);
    } else if (step == "text") {
      text(output);
    } else {
      say("unknown step: " + step + "\n");
      failed = true;
      break;
    }
  }
  if (failed) ::TerminateProcess(process.hProcess, kFailed);
  if (::WaitForSingleObject(process.hProcess, kStepTimeoutMs) != WAIT_OBJECT_0) {
    say("the program did not end\n");
    ::TerminateProcess(process.hProcess, kFailed);
    failed = true;
  }
  DWORD code = kFailed;
  ::GetExitCodeProcess(process.hProcess, &code);
  for (HANDLE file : held) ::CloseHandle(file);
  say("exit " + std::to_string(code) + "\n");
  return failed ? kFailed : static_cast<int>(code);
}
