// The numbers under which the demo's pictures live in the display layer.
#pragma once

namespace demo {

constexpr int SPRITE_BACKGROUND = 0;
constexpr int SPRITE_SNOWFLAKE = 1;
constexpr int ROTATED_SNOWFLAKE = 1;
constexpr int SPRITE_FIGURE_FIRST = 10;  // figure frames 0..7 are sprites 10..17
constexpr int FIGURE_FRAMES = 8;

}  // namespace demo
