// The built-in bitmap font: fixed 6x13 cells for printable ASCII, drawn straight into a surface.
#pragma once

#include <cstdint>

#include "platform/display/render/renderer.h"

namespace platform {

constexpr int FONT_WIDTH = 6;
constexpr int FONT_HEIGHT = 13;
constexpr int FONT_FIRST = 32;   // space
constexpr int FONT_LAST = 126;   // tilde
// One byte per row, top row first; bit 5 is the leftmost pixel.
extern const uint8_t FONT_GLYPHS[FONT_LAST - FONT_FIRST + 1][FONT_HEIGHT];

// Width in pixels of one line of text; characters outside printable ASCII count as one cell too.
int text_width(const char* text, int length);

// Draws length characters with the cell's top-left at x, y, clipped to the surface; characters outside
// printable ASCII show as '?'.
void draw_text(const Surface& target, int x, int y, const char* text, int length, uint32_t colour);

}  // namespace platform
