// The module xmplay loads to play through the sound card: the player's
// real-time calls and SDL's reason for a device that does not open.
#include <SDL.h>

#include "tools/xmplay/audio_player.h"
#include "xmplayer.h"

namespace {

const char* sdl_reason() { return SDL_GetError(); }

const xmplay::AudioPlayer TABLE = {
    xmplay::AUDIO_PLAYER_INTERFACE,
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
    sdl_reason,
    player_seek_ms,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const xmplay::AudioPlayer* xmplay_audio_player() { return &TABLE; }
