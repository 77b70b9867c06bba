// The demo's pictures, from the copies compiled into the program.
#pragma once

namespace demo {

// Loads the background, the snowflake (and its turning copy) and the
// figure's frames with their colour key into the demo's sprite numbers, on
// the display opened last. False when any of them does not load.
bool load_pictures();

}  // namespace demo
