// The terminal while a song plays: keys read one at a time without echo,
// arrow keys decoded from their escape sequences, and the line width.
#pragma once

#include <termios.h>

#include <string>

namespace xmplay {

enum class Key { none, pause, volume_up, volume_down, previous_order, next_order, quit };

// Puts standard input into non-canonical mode without echo for its
// lifetime; signals (Ctrl-C) keep working.
class RawTerminal {
 public:
  RawTerminal();
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  bool changed_ = false;
  termios saved_{};
};

// Waits up to timeout_ms for a key on standard input. Escape alone quits;
// an escape sequence other than the arrows is read whole and ignored.
Key read_key(int timeout_ms);

// Columns of the terminal on standard output; 80 when it cannot tell.
int terminal_width();

}  // namespace xmplay
