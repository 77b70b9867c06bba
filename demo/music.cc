// The demo's music: the embedded module played from memory, looping, and its stop.
#include "demo/music.h"

#include <cstdint>

#include "xmplayer.h"

extern "C" {
extern const unsigned char asset_music_xm[];
extern const uint64_t asset_music_xm_size;
}

namespace demo {

void start_music() {
  // Without a sound device the scene simply runs silent.
  player_play(asset_music_xm, static_cast<uint32_t>(asset_music_xm_size), SRC_MEMORY);
}

void stop_music() { player_stop(); }

}  // namespace demo
