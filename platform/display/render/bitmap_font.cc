// Text in the built-in 6x13 font: one cell per character, set pixels in the colour, the rest untouched.
#include "platform/display/render/bitmap_font.h"

#include <cstddef>

namespace platform {

int text_width(const char*, int length) { return length * FONT_WIDTH; }

void draw_text(const Surface& target, int x, int y, const char* text, int length, uint32_t colour) {
  for (int i = 0; i < length; ++i, x += FONT_WIDTH) {
    int code = static_cast<unsigned char>(text[i]);
    if (code < FONT_FIRST || code > FONT_LAST) code = '?';
    const uint8_t* rows = FONT_GLYPHS[code - FONT_FIRST];
    for (int row = 0; row < FONT_HEIGHT; ++row) {
      const int py = y + row;
      if (py < 0 || py >= target.height) continue;
      for (int column = 0; column < FONT_WIDTH; ++column) {
        const int px = x + column;
        if (px < 0 || px >= target.width) continue;
        if ((rows[row] >> (FONT_WIDTH - 1 - column)) & 1)
          target.pixels[static_cast<size_t>(py) * target.pitch + px] = colour;
      }
    }
  }
}

}  // namespace platform
