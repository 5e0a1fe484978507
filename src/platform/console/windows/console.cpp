/*
 * Ties the program to a Windows console or to redirected handles: it takes breaks, reads keys,
 * draws the screen's cells and writes text. The break handler and the waits for a key share
 * `breakEvent`, so installBreakHandler has to run before a wait can be ended by a break.
 * enterKeyMode and rememberOutputState store the console's state in `saved`, and restoreConsole
 * puts it back, whether called by the last frame, at exit or on a crash. A frame goes through
 * present, which draws what differs from the previous one; finish draws the last frame and writes
 * the closing lines below it. Where input is no console, a thread reads ahead so that the wait can
 * still watch for a break.
 */
#include "platform/console/windows/console.h"

#include <cstdlib>
#include <vector>

#include "platform/console/line_ends.h"
#include "platform/console/line_wrap.h"
#include "platform/console/screen_diff.h"
#include "platform/console/terminal_choice.h"
#include "platform/console/transcript.h"
#include "platform/console/windows/console_model.h"
#include "platform/core/break_flag.h"
#include "platform/core/windows/system_message.h"
#include "text/wide_text.h"

namespace postsift::platform::windows {

namespace {

// Set by the break handler, so that a wait for a key that began just before the break ends.
HANDLE breakEvent = nullptr;
// Set once the console window is being closed: the process is about to be ended anyway.
volatile LONG windowClosing = 0;

// The input and output halves are saved separately, and each counts only once its flag is set. A
// handle that is no console leaves its flag clear, so restoreConsole does not touch it.
struct SavedConsole {
  HANDLE input = nullptr;
  DWORD inputMode = 0;
  bool inputSaved = false;
  HANDLE output = nullptr;
  WORD attributes = 7;
  CONSOLE_CURSOR_INFO cursor{};
  bool outputSaved = false;
};
SavedConsole saved;

// Windows calls this on a thread of its own, so it only sets the break flag and wakes a waiting
// reader; the run itself notices the break. Returning TRUE keeps the default handler from ending
// the process on Ctrl-C.
BOOL WINAPI onControlEvent(DWORD event) {
  requestBreak();
  if (breakEvent != nullptr) ::SetEvent(breakEvent);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    ::InterlockedExchange(&windowClosing, 1);
    // The process ends when this returns: hold on while the run ends (the break, the entry in
    // ERRORS.LOG, its wait). The console ends the process itself after its grace time.
    ::Sleep(INFINITE);
  }
  return TRUE;
}

// Only puts the console back; continuing the search leaves the crash to the system's usual
// handling.
LONG WINAPI onCrash(EXCEPTION_POINTERS*) {
  restoreConsole();
  return EXCEPTION_CONTINUE_SEARCH;
}

// Both functions that save state call this, but the static's initialiser runs once, so
// restoreConsole is registered a single time. Running it again at exit after finish merely sets
// the same saved values.
void registerRestore() {
  static const bool registered = [] {
    std::atexit(restoreConsole);
    ::SetUnhandledExceptionFilter(onCrash);
    return true;
  }();
  (void)registered;
}

}  // namespace

void installBreakHandler() {
  // A manual-reset event: it stays set until a reader resets it, so a break that comes between two
  // waits is still seen by the next one. It has to exist before the handler is installed, which
  // signals it.
  if (breakEvent == nullptr) breakEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // From here on a break counts, also one that comes before the run begins.
  clearBreak();
  ::ResetEvent(breakEvent);
  ::SetConsoleCtrlHandler(onControlEvent, TRUE);
}

void enterKeyMode(HANDLE input) {
  DWORD mode = 0;
  // Fails for a file or a pipe, and then nothing is saved or changed. A second successful call
  // would save the mode set below in place of the original one.
  if (!::GetConsoleMode(input, &mode)) return;
  saved.input = input;
  saved.inputMode = mode;
  saved.inputSaved = true;
  registerRestore();
  // Without line input each key arrives at once, not after Enter, and without virtual terminal
  // input special keys come as key events, not as escape sequences. Processed input stays on so
  // that Ctrl-C reaches onControlEvent instead of being read as a key.
  const DWORD off = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_WINDOW_INPUT |
                    ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;
  ::SetConsoleMode(input, (mode & ~off) | ENABLE_PROCESSED_INPUT);
}

void rememberOutputState(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output, &info)) return;
  saved.output = output;
  saved.attributes = info.wAttributes;
  ::GetConsoleCursorInfo(output, &saved.cursor);
  saved.outputSaved = true;
  registerRestore();
}

void restoreConsole() {
  if (saved.inputSaved) ::SetConsoleMode(saved.input, saved.inputMode);
  if (saved.outputSaved) {
    ::SetConsoleTextAttribute(saved.output, saved.attributes);
    // A size of 0 means that the cursor could not be queried: a real one is 1 to 100.
    if (saved.cursor.dwSize != 0) ::SetConsoleCursorInfo(saved.output, &saved.cursor);
  }
}

std::uint8_t currentAttribute(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output, &info)) return 7;
  // The low byte holds the foreground and background colours; the bits above it are other flags.
  // An attribute of 0x8017 gives 0x17.
  return static_cast<std::uint8_t>(info.wAttributes & 0xFF);
}

// Returns ERROR_SUCCESS only when all bytes are out, otherwise the Win32 error. A write may take
// fewer bytes than asked, so the loop goes on from what was really written.
DWORD writeEvery(HANDLE output, std::string_view bytes) {
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  while (!bytes.empty()) {
    DWORD written = 0;
    // At most 1 MiB a call, which also keeps the size within a DWORD: 2.5 MiB needs at least three
    // writes.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    if (!::WriteFile(output, bytes.data(), want, &written, nullptr)) return ::GetLastError();
    // A write that succeeds but takes nothing would repeat forever, so it counts as a failure.
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(written);
  }
  return ERROR_SUCCESS;
}

void writeAll(HANDLE output, std::string_view bytes) {
  [[maybe_unused]] const DWORD ignored = writeEvery(output, bytes);
}

namespace {
// GetConsoleMode succeeds only for a console's handle, which makes it the test; the mode itself is
// not used.
bool isConsoleHandle(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}
}  // namespace

void writeStandardError(HANDLE error, std::string_view lines) {
  if (!isConsoleHandle(error)) {
    writeAll(error, withCrLf(lines));
    return;
  }
  [[maybe_unused]] const DWORD ignored = writeConsoleText(error, lines);
}

void writeStandardOutput(HANDLE output, std::string_view text) {
  writeAll(output, isConsoleHandle(output) ? std::string(text) : withCrLf(text));
}

DWORD writeConsoleText(HANDLE output, std::string_view text) {
  // The console's code page does not decide how the characters are shown.
  const std::wstring all = wideFromUtf8(text);
  std::wstring_view wide = all;
  while (!wide.empty()) {
    DWORD written = 0;
    // Counts here are UTF-16 units, not bytes: 5000 units go out as 4096 and then 904.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(wide.size(), 4096));
    if (!::WriteConsoleW(output, wide.data(), want, &written, nullptr)) return ::GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    wide.remove_prefix(written);
  }
  return ERROR_SUCCESS;
}

TerminalSize windowSize(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output, &info)) return {};
  // The window's edges are inclusive: columns 0 to 79 make 80.
  return TerminalSize{info.srWindow.Right - info.srWindow.Left + 1,
                      info.srWindow.Bottom - info.srWindow.Top + 1};
}

// ---- ConsoleKeyboard ----

int ConsoleKeyboard::readKey() {
  for (;;) {
    // One read can bring up to 32 records and a record several keys, so decoded keys queue here
    // and are handed out before the console is asked again, even once input has ended.
    if (!keys_.empty()) {
      const int key = keys_.front();
      keys_.pop_front();
      return key;
    }
    if (ended_) return kEndOfInput;
    HANDLE watched[2] = {input_, breakEvent};
    const DWORD ready =
        ::WaitForMultipleObjects(breakEvent != nullptr ? 2 : 1, watched, FALSE, INFINITE);
    // With both handles signalled the wait reports the lower index, so pending input is read
    // before the break. The reset makes one break give one kBreakKey.
    if (ready == WAIT_OBJECT_0 + 1) {
      ::ResetEvent(breakEvent);
      return kBreakKey;
    }
    INPUT_RECORD records[32];
    DWORD count = 0;
    if (ready != WAIT_OBJECT_0 || !::ReadConsoleInputW(input_, records, 32, &count)) {
      ended_ = true;  // the console is gone
      continue;
    }
    for (DWORD i = 0; i < count; ++i) {
      // Other events signal the input handle too; if they yield no key, the outer loop waits
      // again.
      if (records[i].EventType != KEY_EVENT) continue;
      for (int key : keysOf(records[i].Event.KeyEvent)) keys_.push_back(key);
    }
  }
}

// Keys typed before a prompt was drawn are no answer to it: the decoded ones and those the
// console still holds go.
void ConsoleKeyboard::dropTypedAhead() {
  if (ended_) return;
  keys_.clear();
  ::FlushConsoleInputBuffer(input_);
}

// ---- StreamKeyboard ----

StreamKeyboard::StreamKeyboard(HANDLE input) : shared_(new Shared) {
  // What the thread uses lives on the heap, apart from this object, because the thread may outlive
  // it.
  shared_->input = input;
  shared_->ready = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::InitializeCriticalSection(&shared_->lock);
  thread_ = ::CreateThread(nullptr, 0, readAhead, shared_, 0, nullptr);
  // With no thread nothing would ever signal `ready`; marked as ended, readKey returns kEndOfInput
  // instead of waiting.
  if (thread_ == nullptr) shared_->ended = true;
}

// Cancelling makes a pending read fail, whereupon readAhead marks the end and returns. The lock,
// the event and the shared state go only after that, since the thread uses all three.
StreamKeyboard::~StreamKeyboard() {
  if (thread_ != nullptr) {
    ::CancelSynchronousIo(thread_);
    // A thread still blocked in its read keeps what it shares until the process ends.
    if (::WaitForSingleObject(thread_, 100) != WAIT_OBJECT_0) return;
    ::CloseHandle(thread_);
  }
  ::DeleteCriticalSection(&shared_->lock);
  if (shared_->ready != nullptr) ::CloseHandle(shared_->ready);
  delete shared_;
}

DWORD WINAPI StreamKeyboard::readAhead(void* state) {
  auto* shared = static_cast<Shared*>(state);
  for (;;) {
    unsigned char chunk[256];
    DWORD got = 0;
    const BOOL read = ::ReadFile(shared->input, chunk, sizeof chunk, &got, nullptr);
    ::EnterCriticalSection(&shared->lock);
    // A successful read of 0 bytes is how the end of a file shows.
    if (!read || got == 0) {
      shared->ended = true;  // the end of input, a broken pipe, or a read cancelled
    } else {
      shared->bytes.insert(shared->bytes.end(), chunk, chunk + got);
    }
    const bool ended = shared->ended;
    ::SetEvent(shared->ready);
    ::LeaveCriticalSection(&shared->lock);
    if (ended) return 0;
  }
}

// Bytes come before the end: input "ab" gives 97, 98, then kEndOfInput. The event is reset under
// the lock and only with nothing to hand out, so a signal from readAhead cannot fall between the
// check and the reset and be lost.
int StreamKeyboard::readKey() {
  Shared& shared = *shared_;
  for (;;) {
    ::EnterCriticalSection(&shared.lock);
    if (!shared.bytes.empty()) {
      const int key = shared.bytes.front();
      shared.bytes.pop_front();
      ::LeaveCriticalSection(&shared.lock);
      return key;
    }
    if (shared.ended) {
      ::LeaveCriticalSection(&shared.lock);
      return kEndOfInput;
    }
    ::ResetEvent(shared.ready);
    ::LeaveCriticalSection(&shared.lock);
    HANDLE watched[2] = {shared.ready, breakEvent};
    const DWORD ready =
        ::WaitForMultipleObjects(breakEvent != nullptr ? 2 : 1, watched, FALSE, INFINITE);
    if (ready == WAIT_OBJECT_0 + 1) {
      ::ResetEvent(breakEvent);
      return kBreakKey;
    }
    if (ready != WAIT_OBJECT_0) return kEndOfInput;
  }
}

// ---- ConsoleWindowSink ----

ConsoleWindowSink::ConsoleWindowSink(HANDLE output, std::uint8_t startAttribute, bool colour)
    : output_(output), startAttribute_(startAttribute), colour_(colour) {}

void ConsoleWindowSink::present(const Screen& screen) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output_, &info)) return;
  // The window may lie anywhere in the scrollback buffer; the screen is drawn at its top left
  // corner and clipped to its size.
  const SMALL_RECT window = info.srWindow;
  const int columns = std::min<int>(kScreenColumns, window.Right - window.Left + 1);
  const int rows = std::min<int>(kScreenRows, window.Bottom - window.Top + 1);
  if (columns <= 0 || rows <= 0) return;
  // A window moved or resized since the last frame shows something else there: draw afresh.
  if (!drawn_ || window.Left != window_.Left || window.Top != window_.Top ||
      window.Right != window_.Right || window.Bottom != window_.Bottom) {
    DWORD done = 0;
    const DWORD width = static_cast<DWORD>(window.Right - window.Left + 1);
    for (SHORT row = window.Top; row <= window.Bottom; ++row) {
      const COORD start{window.Left, row};
      ::FillConsoleOutputCharacterW(output_, L' ', width, start, &done);
      ::FillConsoleOutputAttribute(output_, startAttribute_, width, start, &done);
    }
    // The window was just blanked, so comparing with `shown_` would leave unchanged cells empty;
    // this forces whole rows.
    drawn_ = false;
    window_ = window;
  }
  std::vector<CellRun> runs;
  if (drawn_) {
    runs = changedRuns(shown_, screen.cells(), columns, rows);
  } else {
    for (int row = 1; row <= rows; ++row) runs.push_back(CellRun{row, 1, columns});
  }
  for (const CellRun& run : runs) {
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(run.last - run.first + 1));
    for (int column = run.first; column <= run.last; ++column) {
      cells[static_cast<std::size_t>(column - run.first)] =
          consoleCell(screen.cell(column, run.row), colour_);
    }
    // Screen rows and columns count from 1, the buffer's from 0: with the window's top at 100, row
    // 3 goes to buffer row 102.
    SMALL_RECT region{static_cast<SHORT>(window.Left + run.first - 1),
                      static_cast<SHORT>(window.Top + run.row - 1),
                      static_cast<SHORT>(window.Left + run.last - 1),
                      static_cast<SHORT>(window.Top + run.row - 1)};
    ::WriteConsoleOutputW(output_, cells.data(), COORD{static_cast<SHORT>(cells.size()), 1},
                          COORD{0, 0}, &region);
  }
  // Holds cells outside a small window too, though they were not drawn; enlarging the window
  // forces a full redraw, so they are not missed.
  shown_ = screen.cells();
  drawn_ = true;
  const int column = screen.column() - 1;
  const int row = screen.row() - 1;
  if (column < columns && row < rows) {
    ::SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(window.Left + column),
                                              static_cast<SHORT>(window.Top + row)});
  }
}

void ConsoleWindowSink::noteAside(std::string_view line) {
  below_.emplace_back(line);
}

void ConsoleWindowSink::noteTotals(const std::vector<std::string>& lines) {
  // Only the last line is kept for below the screen; an empty list leaves the earlier one.
  if (!lines.empty()) totals_ = lines.back();
}

void ConsoleWindowSink::noteAfterTotals(std::string_view line) {
  afterTotals_ = line;
}

void ConsoleWindowSink::finish(const Screen& screen) {
  // Comes first because moveToFreshLine works from the `shown_` and `window_` that it sets.
  present(screen);
  moveToFreshLine(screen);
  std::vector<std::string> below = below_;
  if (!totals_.empty()) below.push_back(totals_);
  const std::string shown =
      withLineBelow(belowTheScreen(below, windowSize(output_).columns), afterTotals_);
  if (!shown.empty()) writeAll(output_, shown);
  restoreConsole();
}

void ConsoleWindowSink::moveToFreshLine(const Screen& screen) {
  if (!drawn_) return;
  const int windowColumns = window_.Right - window_.Left + 1;
  const int windowRows = window_.Bottom - window_.Top + 1;
  const int fresh = freshLineRow(
      [this](int column, int row) {
        // Cells lie row by row, from 1-based positions: at 80 columns, column 5 of row 2 is index
        // 84.
        const std::size_t i = static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1);
        Cell cell = shown_[i];
        if (!colour_) cell.attribute = monochromeAttribute(cell.attribute);
        return cell;
      },
      std::min(kScreenColumns, windowColumns), std::min(kScreenRows, windowRows), screen.column(),
      screen.row());
  if (fresh <= windowRows) {
    ::SetConsoleCursorPosition(output_,
                               COORD{window_.Left, static_cast<SHORT>(window_.Top + fresh - 1)});
    return;
  }
  // Below the window's last row: the console scrolls up a line for it.
  ::SetConsoleCursorPosition(output_, COORD{window_.Left, window_.Bottom});
  writeAll(output_, "\r\n");
}

void waitForKeyBeforeClosing(HANDLE input, HANDLE output, DWORD milliseconds) {
  // Exchanging 0 for 0 just reads the flag atomically. A window already closing gets no prompt.
  if (::InterlockedCompareExchange(&windowClosing, 0, 0) != 0) return;
  writeStandardError(output, std::string(kCloseWindowLine) + "\n");
  // Keys typed during the run are no answer to the line just shown.
  ::FlushConsoleInputBuffer(input);
  // A break left over from the run would otherwise end this wait at once.
  if (breakEvent != nullptr) ::ResetEvent(breakEvent);
  // The deadline is fixed, so events that are no key shorten the next wait instead of starting the
  // time afresh.
  const ULONGLONG end = ::GetTickCount64() + milliseconds;
  for (ULONGLONG now = ::GetTickCount64(); now < end; now = ::GetTickCount64()) {
    HANDLE watched[2] = {input, breakEvent};
    const DWORD ready = ::WaitForMultipleObjects(breakEvent != nullptr ? 2 : 1, watched, FALSE,
                                                 static_cast<DWORD>(end - now));
    if (ready != WAIT_OBJECT_0) return;  // a break, the time up, or the console gone
    INPUT_RECORD records[32];
    DWORD count = 0;
    if (!::ReadConsoleInputW(input, records, 32, &count)) return;
    for (DWORD i = 0; i < count; ++i) {
      if (records[i].EventType == KEY_EVENT && !keysOf(records[i].Event.KeyEvent).empty()) return;
    }
  }
}

// ---- TranscriptSink ----

void TranscriptSink::emit(std::string_view bytes) {
  // A file or a pipe gets lines ended by CR LF, as a batch log's other lines are.
  const DWORD error =
      console_ ? writeConsoleText(output_, bytes) : writeEvery(output_, withCrLf(bytes));
  if (error == ERROR_SUCCESS) return;
  // writeEvery gives this error for a null handle, so a process without standard output gets its
  // own message; other errors carry the system's text. After lost, put no longer calls emit.
  lost(error == ERROR_INVALID_HANDLE
           ? DiagnosticLine("postsift: cannot write the transcript: there is no standard output")
           : DiagnosticLine("postsift: cannot write the transcript to standard output: ")
                 .host(systemMessage(error)));
}

}  // namespace postsift::platform::windows
