// Raw key input, the terminal's width, and Ctrl-Z and fg, on POSIX terminals.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "tools/xmplay/terminal.h"

namespace xmplay {

namespace {

// Bytes of an escape sequence arrive together; a lone Escape is followed
// by nothing within this time.
constexpr int ESCAPE_WAIT_MS = 40;

// The terminal as it was and as we want it; the signal handlers use them.
termios saved_mode;
termios raw_mode;
volatile sig_atomic_t raw_active = 0;
volatile sig_atomic_t resumed = 0;
struct sigaction previous_tstp, previous_cont;

// tcsetattr from a handler, with SIGTTOU held back: under a wrapper (a
// script, /usr/bin/time) the shell may already have taken the terminal, and
// SIGTTOU would stop us right here, to go on with a stale Ctrl-Z after fg.
void set_mode_in_handler(const termios& mode) {
  sigset_t ttou, previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previous);
  tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// Ctrl-Z: the terminal as it was for the shell, then stop as usual.
void on_stop(int) {
  int saved_errno = errno;
  if (raw_active) set_mode_in_handler(saved_mode);
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);  // taken when this handler returns
  errno = saved_errno;
}

// fg (or bg): raw again when we own the terminal, and ready for the next Ctrl-Z.
void on_continue(int) {
  int saved_errno = errno;
  struct sigaction action{};
  action.sa_handler = on_stop;
  sigemptyset(&action.sa_mask);
  if (previous_tstp.sa_handler != SIG_IGN) sigaction(SIGTSTP, &action, nullptr);
  if (raw_active && tcgetpgrp(STDIN_FILENO) == getpgrp()) set_mode_in_handler(raw_mode);
  resumed = 1;
  errno = saved_errno;
}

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

// After ESC [ or ESC O: the arrows, with Shift (parameter 2, "1;2C") for seeks and files.
Key escape_sequence() {
  int c = next_byte(ESCAPE_WAIT_MS);
  if (c < 0 || c == 0x1B) return Key::quit;
  if (c != '[' && c != 'O') return Key::none;  // Alt + a key
  bool shift = false;
  // Parameters, then one final byte in 0x40..0x7E.
  for (int length = 0; length < 16; ++length) {
    int f = next_byte(ESCAPE_WAIT_MS);
    if (f < 0) return Key::none;
    if (f == '2') shift = true;
    if (f >= 0x40 && f <= 0x7E) {
      if (f == 'C' && !shift) return Key::next_order;
      if (f == 'D' && !shift) return Key::previous_order;
      if (f == 'C' && shift) return Key::seek_forward;
      if (f == 'D' && shift) return Key::seek_back;
      if (f == 'B' && shift) return Key::next_file;
      if (f == 'A' && shift) return Key::previous_file;
      return Key::none;
    }
  }
  return Key::none;
}

}  // namespace

RawTerminal::RawTerminal() {
  if (tcgetattr(STDIN_FILENO, &saved_mode) != 0) return;
  raw_mode = saved_mode;
  raw_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw_mode.c_cc[VMIN] = 1;
  raw_mode.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode) != 0) return;
  raw_active = 1;
  struct sigaction action{};
  sigemptyset(&action.sa_mask);
  action.sa_handler = on_stop;
  // Where Ctrl-Z was ignored from the start (no job control), it stays so.
  sigaction(SIGTSTP, nullptr, &previous_tstp);
  if (previous_tstp.sa_handler != SIG_IGN) sigaction(SIGTSTP, &action, nullptr);
  action.sa_handler = on_continue;
  sigaction(SIGCONT, &action, &previous_cont);
}

RawTerminal::~RawTerminal() {
  if (!raw_active) return;
  sigaction(SIGTSTP, &previous_tstp, nullptr);
  sigaction(SIGCONT, &previous_cont, nullptr);
  raw_active = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
}

Key read_key(int timeout_ms) {
  int c = next_byte(timeout_ms);
  return c == 0x1B ? escape_sequence() : key_of_character(c);
}

bool terminal_resumed() {
  if (!resumed) return false;
  resumed = 0;
  return true;
}

bool is_terminal(Stream stream) {
  return isatty(stream == Stream::input ? STDIN_FILENO : stream == Stream::output ? STDOUT_FILENO : STDERR_FILENO);
}

void pause_ms(int timeout_ms) { poll(nullptr, 0, timeout_ms); }

int terminal_width() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace xmplay
