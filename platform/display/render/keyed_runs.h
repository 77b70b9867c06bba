// A colour-keyed picture as the runs of its pixels that show: drawing it copies those runs whole, with
// no look at the key pixels around them. A figure on a plain background is mostly key, so most of its
// area is neither read nor compared.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display/render/renderer.h"

namespace platform {

struct KeyedRun {
  int32_t first = 0;  // the column of the run's first pixel in the picture
  int32_t count = 0;  // pixels in the run, none of them the key
};

struct KeyedRuns {
  std::vector<uint32_t> row_runs;  // row r's runs are runs[row_runs[r] .. row_runs[r + 1]), left to right
  std::vector<KeyedRun> runs;
};

// The runs of every pixel of image that differs from key, row by row.
KeyedRuns keyed_runs(const Image& image, uint32_t key);

// The same pixels as draw_keyed(target, image, key, x, y) for the runs' key.
void draw_keyed_runs(const Surface& target, const Image& image, const KeyedRuns& runs, int x, int y);

}  // namespace platform
