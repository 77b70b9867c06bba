// Where the demo starts and stops its music.
#pragma once

#include <cstdint>

namespace demo {

// The module's resource number; its name is "MUSIC".
constexpr uint16_t MUSIC_RESOURCE_ID = 101;

// Once the display is open and the scene set up, just before the frame loop: the embedded
// module, played from memory, looping. Its result is not examined: without a sound device
// the scene runs silent.
void start_music();
// First thing at shutdown, before the display and the window go; harmless when nothing plays.
void stop_music();

}  // namespace demo
