// Key input and the line width in a Windows console: ReadConsoleInput, and virtual-terminal
// sequences for the status line where the console understands them.
#include "tools/xmplay/terminal.h"

#include <windows.h>

#include <cstdint>

namespace xmplay {

namespace {

HANDLE input() { return GetStdHandle(STD_INPUT_HANDLE); }
HANDLE output() { return GetStdHandle(STD_OUTPUT_HANDLE); }

DWORD saved_input_mode = 0;
bool input_changed = false;

Key key_of(const KEY_EVENT_RECORD& key) {
  switch (key.wVirtualKeyCode) {
    case VK_ESCAPE: return Key::quit;
    case VK_LEFT: return (key.dwControlKeyState & SHIFT_PRESSED) ? Key::seek_back : Key::previous_order;
    case VK_RIGHT: return (key.dwControlKeyState & SHIFT_PRESSED) ? Key::seek_forward : Key::next_order;
    default: break;
  }
  return key_of_character(static_cast<unsigned char>(key.uChar.AsciiChar));
}

// The status line redraws itself with \r and erase-to-end-of-line; a console without virtual-terminal
// processing would print the sequence, so there the output does not count as a terminal.
bool output_takes_sequences() {
  DWORD mode = 0;
  if (!GetConsoleMode(output(), &mode)) return false;
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  return SetConsoleMode(output(), mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace

RawTerminal::RawTerminal() {
  DWORD mode = 0;
  if (!GetConsoleMode(input(), &mode)) return;
  saved_input_mode = mode;
  // Keys one at a time without echo; Ctrl-C still arrives as a console event.
  DWORD raw = (mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) | ENABLE_PROCESSED_INPUT;
  input_changed = SetConsoleMode(input(), raw) != 0;
}

RawTerminal::~RawTerminal() {
  if (input_changed) SetConsoleMode(input(), saved_input_mode);
  input_changed = false;
}

Key read_key(int timeout_ms) {
  DWORD deadline = GetTickCount() + static_cast<DWORD>(timeout_ms);
  for (;;) {
    DWORD now = GetTickCount();
    DWORD left = static_cast<int32_t>(deadline - now) > 0 ? deadline - now : 0;
    if (WaitForSingleObject(input(), left) != WAIT_OBJECT_0) return Key::none;
    INPUT_RECORD record;
    DWORD count = 0;
    if (!ReadConsoleInputA(input(), &record, 1, &count) || count == 0) {
      Sleep(left);  // the console is gone: wait rather than spin
      return Key::none;
    }
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
      Key key = key_of(record.Event.KeyEvent);
      if (key != Key::none) return key;
    }
    if (left == 0) return Key::none;
  }
}

bool terminal_resumed() { return false; }  // a console is never stopped and continued

bool is_terminal(Stream stream) {
  DWORD mode = 0;
  switch (stream) {
    case Stream::input: return GetConsoleMode(input(), &mode) != 0;
    case Stream::output: return output_takes_sequences();
    case Stream::error: {
      HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
      if (!GetConsoleMode(error, &mode)) return false;
      return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
             SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    }
  }
  return false;
}

void pause_ms(int timeout_ms) { Sleep(static_cast<DWORD>(timeout_ms)); }

int terminal_width() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(output(), &info)) {
    int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (columns > 0) return columns;
  }
  return 80;
}

}  // namespace xmplay
