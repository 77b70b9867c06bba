// Where the demo starts and stops its music.
#pragma once

namespace demo {

// Start-up step 8: the embedded module, played from memory, looping. Its result is not examined.
void start_music();
// Shutdown step 1: stops the music before the display goes; harmless when nothing plays.
void stop_music();

}  // namespace demo
