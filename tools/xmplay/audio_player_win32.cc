// The real-time player on Windows: linked in, since waveOut is part of every Windows.
#include "tools/xmplay/audio_player.h"
#include "xmplayer.h"

namespace xmplay {

namespace {

const char* no_device_reason() { return ""; }

const AudioPlayer TABLE = {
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
    no_device_reason,
    player_seek_ms,
};

}  // namespace

const AudioPlayer* load_audio_player(std::string*) { return &TABLE; }

void* play_quietly(const AudioPlayer& player, const void* source, uint32_t size, uint32_t flags) {
  return player.play(source, size, flags);
}

}  // namespace xmplay
