// A rotated draw worked out once: for one picture, key and angle, the texel that every pixel of the turned
// quad shows, relative to the draw position. Drawing it blends whole rows with no per-pixel mapping.
//
// Because draws are at whole-pixel positions, the pixel-to-texel map of draw_rotated does not depend on
// where the quad is drawn, only on the picture's size and the angle; so a prepared angle draws exactly
// the pixels draw_rotated draws, at any position and opacity, clipped the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/display/render/renderer.h"

namespace platform {

struct PrerotatedRow {
  int32_t first = 0;    // the column of the row's first texel, counted from the draw position x
  int32_t count = 0;    // texels in the row, a multiple of 8 (padded with LEFT_OUT); 0 for a row that shows nothing
  uint32_t offset = 0;  // where the row's texels start in Prerotated::texels
};

struct Prerotated {
  int32_t top = 0;                  // the first row, counted from the draw position y
  std::vector<PrerotatedRow> rows;  // one per pixel row from `top` on, from its first non-key texel
  std::vector<uint32_t> texels;     // the rows' texels back to back; LEFT_OUT for key texels inside a row
  size_t byte_count() const { return rows.size() * sizeof(PrerotatedRow) + texels.size() * sizeof(uint32_t); }
};

// Prepares the draw of draw_rotated(target, image, key, x, y, rotation, opacity, bounds) for every x, y
// and opacity. Returns false, preparing nothing, for a picture whose drawn texels are not 0x00RRGGBB
// or one too large to prepare (more than MAX_PREROTATED_TEXELS texels).
constexpr int64_t MAX_PREROTATED_TEXELS = 1 << 20;
bool prerotate(const Image& image, uint32_t key, Rotation rotation, const TexelBounds* bounds, Prerotated* out);

// The same pixels as the draw_rotated call that `prepared` stands for, at x, y with this opacity.
void draw_prerotated(const Surface& target, const Prerotated& prepared, int x, int y, int opacity);

}  // namespace platform
