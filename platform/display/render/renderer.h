// The software renderer: opaque, keyed and rotated translucent blits into a 32-bit surface, clipped.
//
// Pixels are 32-bit 0x00RRGGBB. A rotated draw maps every destination pixel centre back into the
// picture with 16.16 fixed-point sine and cosine and samples the nearest texel, so the result is an
// exact integer function of the inputs.
#pragma once

#include <cstdint>

namespace platform {

struct Surface {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;  // pixels from the start of one row to the next, at least width
};

struct Image {
  const uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
};

// The smallest rectangle [x0, x1) x [y0, y1) holding every texel that differs from a key colour; texels
// outside it are all key, so a draw that leaves key texels out need not visit them.
struct TexelBounds {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
TexelBounds non_key_bounds(const Image& image, uint32_t key);

// Fixed-point (scale 65536) cosine and sine of a whole-degree angle, positive clockwise on screen.
struct Rotation {
  int32_t cos_fp = 65536;
  int32_t sin_fp = 0;
};

constexpr int FIXED_ONE = 65536;

// The remainder of degrees by 360 with the sign of degrees: -60 stays -60, 362 becomes 2.
int reduce_angle(int degrees);
Rotation rotation_for_degrees(int degrees);

// round((src * opacity + dst * (255 - opacity)) / 255) per channel, opacity 0..255.
inline uint32_t blend_pixel(uint32_t src, uint32_t dst, uint32_t opacity) {
  const uint32_t inverse = 255 - opacity;
  // Red and blue share one multiply in separate 16-bit lanes; (t + (t >> 8)) >> 8 with t = x + 128
  // equals round(x / 255) for every x up to 255 * 255.
  uint32_t rb = (src & 0xFF00FFu) * opacity + (dst & 0xFF00FFu) * inverse + 0x800080u;
  rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  uint32_t g = (src & 0xFF00u) * opacity + (dst & 0xFF00u) * inverse + 0x8000u;
  g = ((g + ((g >> 8) & 0xFF00u)) >> 8) & 0xFF00u;
  return rb | g;
}

void draw_opaque(const Surface& target, const Image& image, int x, int y);
void draw_keyed(const Surface& target, const Image& image, uint32_t key, int x, int y);
// image's unrotated top-left at x, y, turned about its centre; texels equal to key are left out.
// bounds, when given, must be non_key_bounds(image, key); it only saves work.
void draw_rotated(const Surface& target, const Image& image, uint32_t key, int x, int y, Rotation rotation,
                  int opacity, const TexelBounds* bounds = nullptr);

}  // namespace platform
