// The demo's pictures, from the copies compiled into the program.
#include "demo/pictures.h"

#include "demo/assets.h"
#include "demo/sprite_numbers.h"
#include "platform/display/display.h"

namespace demo {

bool load_pictures() {
  using namespace platform;
  enable_jpeg_decoding();
  enable_png_decoding();
  bool ok = sprite_load(SPRITE_BACKGROUND, asset_background_jpg, 0) != 0;
  // The call stands before "&& ok", so a failed picture does not stop the later ones from loading.
  ok = sprite_load(SPRITE_SNOWFLAKE, asset_snowflake_bmp, LOAD_AS_TEXTURE) != 0 && ok;
  // Needs the snowflake sprite loaded just above.
  ok = rotated_sprite_create(ROTATED_SNOWFLAKE, SPRITE_SNOWFLAKE) != 0 && ok;
  for (int frame = 0; frame < FIGURE_FRAMES; ++frame)
    ok = sprite_load(SPRITE_FIGURE_FIRST + frame, figure_pictures[frame], 0) != 0 && ok;
  // Keys are set once the frames are loaded; their results do not affect the return value.
  for (int n = SPRITE_FIGURE_FIRST; n < SPRITE_FIGURE_FIRST + FIGURE_FRAMES; ++n)
    sprite_color_key(n, rgb(204, 255, 255));
  return ok;
}

}  // namespace demo
