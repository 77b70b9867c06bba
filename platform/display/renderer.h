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
  int height = 0;  // rows are exactly `width` pixels
};

struct Image {
  const uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
};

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
uint32_t blend_pixel(uint32_t src, uint32_t dst, uint32_t opacity);

void draw_opaque(const Surface& target, const Image& image, int x, int y);
void draw_keyed(const Surface& target, const Image& image, uint32_t key, int x, int y);
// image's unrotated top-left at x, y, turned about its centre; texels equal to key are left out.
void draw_rotated(const Surface& target, const Image& image, uint32_t key, int x, int y, Rotation rotation,
                  int opacity);

}  // namespace platform
