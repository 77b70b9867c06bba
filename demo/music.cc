// The demo's music: the module player is not part of the build yet, so both calls are empty for now.
#include "demo/music.h"

namespace demo {

void start_music() {
  // player_play(embedded module, its length, SRC_MEMORY) joins here with the module player.
}

void stop_music() {
  // player_stop() joins here with the module player.
}

}  // namespace demo
