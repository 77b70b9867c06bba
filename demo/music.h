// Where the demo starts and stops its music.
#pragma once

#include <cstdint>

namespace demo {

// The module's resource number; its name is "MUSIC".
constexpr uint16_t MUSIC_RESOURCE_ID = 101;

// Start-up step 8: the embedded module, played from memory, looping. Its result is not examined.
void start_music();
// Shutdown step 1: stops the music before the display goes; harmless when nothing plays.
void stop_music();

}  // namespace demo
