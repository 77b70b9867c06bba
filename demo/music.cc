// The demo's music: the embedded module played from memory, looping, and its stop.
#include "demo/music.h"

#include <cstdint>

#include "platform/services/resource.h"
#include "xmplayer.h"

extern "C" {
extern const unsigned char asset_music_xm[];
extern const uint64_t asset_music_xm_size;
}

namespace demo {

// The module is also a resource of the executable, so that a caller can play it
// with player_play("MUSIC", 0, SRC_RESOURCE) or by its number.
static const platform::ResourceRegistrar music_resource("MUSIC", MUSIC_RESOURCE_ID, asset_music_xm,
                                                        asset_music_xm_size);

void start_music() {
  // Without a sound device the scene simply runs silent.
  player_play(asset_music_xm, static_cast<uint32_t>(asset_music_xm_size), SRC_MEMORY);
}

void stop_music() { player_stop(); }

}  // namespace demo
