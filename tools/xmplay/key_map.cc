// The keys xmplay answers to by the character they type, the same in every terminal.
#include "tools/xmplay/terminal.h"

namespace xmplay {

Key key_of_character(int c) {
  switch (c) {
    case ' ': return Key::pause;
    case ',': case '<': return Key::seek_back;
    case '.': case '>': return Key::seek_forward;
    case '+': case '=': return Key::volume_up;
    case '-': case '_': return Key::volume_down;
    case 'n': case 'N': return Key::next_file;
    case 'p': case 'P': return Key::previous_file;
    case 'q': case 'Q': return Key::quit;
    case '0': return Key::channel_10;
    default:
      if (c >= '1' && c <= '9') return static_cast<Key>(static_cast<int>(Key::channel_1) + (c - '1'));
      return Key::none;
  }
}

}  // namespace xmplay
