// The terminal while a song plays: keys read one at a time without echo,
// arrow keys decoded from their escape sequences, the line width, and
// stopping (Ctrl-Z) and continuing.
#pragma once


namespace xmplay {

enum class Key { none, pause, volume_up, volume_down, previous_order, next_order, seek_back, seek_forward, previous_file, next_file, quit,
                 // Mute or unmute channels 1 to 10 (keys 1 to 9 and 0), in order.
                 channel_1, channel_10 = channel_1 + 9 };

// The channel (1..10) a mute key toggles; 0 for any other key.
inline int channel_of_key(Key key) {
  return key >= Key::channel_1 && key <= Key::channel_10 ? static_cast<int>(key) - static_cast<int>(Key::channel_1) + 1
                                                        : 0;
}

// Puts standard input into non-canonical mode without echo for its
// lifetime (one at a time); signals (Ctrl-C) keep working. Ctrl-Z gives the terminal back
// as it was; fg takes it again.
class RawTerminal {
 public:
  RawTerminal();
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

};

// The key a typed character stands for (space, , . + - n p q, their shifted twins, 0..9); Key::none
// for any other.
Key key_of_character(int c);

// Waits up to timeout_ms for a key on standard input. Escape alone quits;
// an escape sequence other than the arrows is read whole and ignored.
Key read_key(int timeout_ms);

// True once after the program has been continued (fg) since the last call.
bool terminal_resumed();

enum class Stream { input, output, error };

// Whether standard input, output or error is a terminal.
bool is_terminal(Stream stream);

// Waits timeout_ms without reading keys.
void pause_ms(int timeout_ms);

// Columns of the terminal on standard output; 80 when it cannot tell.
int terminal_width();

}  // namespace xmplay
