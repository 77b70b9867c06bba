// The table of the player's real-time calls, as the SDL2 module and the Windows build both hand it out.
#pragma once

#include "tools/xmplay/audio_player.h"
#include "xmplayer.h"

namespace xmplay {

// device_error: the audio system's own reason for a device that did not open, or "".
inline AudioPlayer audio_player_calls(const char* (*device_error)()) {
  return {
      AUDIO_PLAYER_INTERFACE,
      player_play,
      player_stop,
      player_pause,
      player_resume,
      player_set_volume,
      player_jump_to_order,
      player_levels,
      player_row_order,
      player_elapsed_ms,
      player_last_error,
      device_error,
      player_seek_ms,
      player_play_to,
      player_position,
      player_set_rate,
      player_set_muted_channels,
      player_play_from_order,
  };
}

}  // namespace xmplay
