// The real-time player on Windows: linked in, since waveOut is part of every Windows.
#include "tools/xmplay/audio_player.h"
#include "tools/xmplay/audio_player_calls.h"

namespace xmplay {

namespace {

const char* no_device_reason() { return ""; }

const AudioPlayer TABLE = audio_player_calls(no_device_reason);

}  // namespace

const AudioPlayer* load_audio_player(std::string*) { return &TABLE; }

void* play_quietly(const AudioPlayer& player, const void* source, uint32_t size, uint32_t flags,
                   uint32_t start_order, uint64_t end_frame) {
  return player.play_from_order(source, size, flags, start_order, end_frame);
}

}  // namespace xmplay
