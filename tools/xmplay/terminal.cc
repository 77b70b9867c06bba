// Raw key input and the terminal's width.
#include "tools/xmplay/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>


namespace xmplay {

namespace {

// Bytes of an escape sequence arrive together; a lone Escape is followed
// by nothing within this time.
constexpr int ESCAPE_WAIT_MS = 40;

// One byte of standard input within timeout_ms, or -1.
int next_byte(int timeout_ms) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  int ready = poll(&p, 1, timeout_ms);
  if (ready <= 0 || !(p.revents & (POLLIN | POLLHUP))) return -1;
  unsigned char c;
  if (read(STDIN_FILENO, &c, 1) == 1) return c;
  poll(nullptr, 0, timeout_ms);  // the terminal is gone: wait rather than spin
  return -1;
}

Key escape_sequence() {
  int c = next_byte(ESCAPE_WAIT_MS);
  if (c < 0 || c == 0x1B) return Key::quit;
  if (c != '[' && c != 'O') return Key::none;  // Alt + a key
  // Parameters, then one final byte in 0x40..0x7E.
  for (int length = 0; length < 16; ++length) {
    int f = next_byte(ESCAPE_WAIT_MS);
    if (f < 0) return Key::none;
    if (f >= 0x40 && f <= 0x7E) {
      if (f == 'C') return Key::next_order;
      if (f == 'D') return Key::previous_order;
      return Key::none;
    }
  }
  return Key::none;
}

}  // namespace

RawTerminal::RawTerminal() {
  if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
  termios raw = saved_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  changed_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

RawTerminal::~RawTerminal() {
  if (changed_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
}

Key read_key(int timeout_ms) {
  int c = next_byte(timeout_ms);
  switch (c) {
    case ' ': return Key::pause;
    case '+': case '=': return Key::volume_up;
    case '-': case '_': return Key::volume_down;
    case 'q': case 'Q': return Key::quit;
    case 0x1B: return escape_sequence();
    default: return Key::none;
  }
}

int terminal_width() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace xmplay
