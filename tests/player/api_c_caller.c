/* A C program's use of the player interface: the header compiles as C and links. */
#include "xmplayer.h"

#include <stddef.h>

/* 1 when every call answers as with no song: nothing to play, zero read-outs, empty title. */
int c_caller_sees_idle_player(void) {
  char title[24];
  uint16_t wide[21];
  player_stop();
  player_set_volume(25);
  player_jump_to_order(0);
  player_seek_ms(0);
  player_pause();
  player_resume();
  player_set_muted_channels(0);
  return player_set_rate(XMPLAYER_OUTPUT_RATE) == 1 && player_set_rate(XMPLAYER_MAX_RATE + 1) == 0 &&
         player_muted_channels() == 0 && player_play(NULL, 0, SRC_MEMORY | FLAG_NO_LOOP) == NULL &&
         player_play_from_order(NULL, 0, SRC_MEMORY, 1, UINT64_MAX) == NULL &&
         player_levels() == 0 &&
         player_row_order() == 0 && player_elapsed_ms() == 0 && player_title(title)[0] == 0 &&
         player_title_wide(wide)[0] == 0 && player_last_error()[0] == 0;
}
