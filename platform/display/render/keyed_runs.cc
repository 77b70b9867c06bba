// Finding the runs of a keyed picture that show, and copying them.
#include "platform/display/render/keyed_runs.h"

#include <algorithm>
#include <cstring>

namespace platform {

KeyedRuns keyed_runs(const Image& image, uint32_t key) {
  KeyedRuns out;
  out.row_runs.reserve(static_cast<size_t>(std::max(image.height, 0)) + 1);
  for (int y = 0; y < image.height; ++y) {
    // Stored before the row is scanned, so a row of nothing but key gets equal start and end and
    // draws nothing.
    out.row_runs.push_back(static_cast<uint32_t>(out.runs.size()));
    const uint32_t* row = image.pixels + static_cast<int64_t>(y) * image.width;
    for (int x = 0; x < image.width;) {
      if (row[x] == key) {
        ++x;
        continue;
      }
      const int first = x;
      while (x < image.width && row[x] != key) ++x;
      // With key K, a row K A A K B gives {1, 2} and {4, 1}.
      out.runs.push_back(KeyedRun{first, x - first});
    }
  }
  // Closes the last row, since drawing row r also reads entry r + 1.
  out.row_runs.push_back(static_cast<uint32_t>(out.runs.size()));
  return out;
}

// The runs must come from this same image: its height indexes row_runs, and no pixel is compared
// with the key again.
void draw_keyed_runs(const Surface& target, const Image& image, const KeyedRuns& runs, int x, int y) {
  const int64_t first_row = std::max<int64_t>(0, -int64_t{y});
  const int64_t end_row = std::min<int64_t>(image.height, int64_t{target.height} - y);
  for (int64_t r = first_row; r < end_row; ++r) {
    const uint32_t* from = image.pixels + r * image.width;
    uint32_t* to = target.pixels + (int64_t{y} + r) * target.pitch;
    for (uint32_t i = runs.row_runs[r]; i < runs.row_runs[r + 1]; ++i) {
      const int64_t start = int64_t{x} + runs.runs[i].first;
      const int64_t left = std::max<int64_t>(start, 0);
      const int64_t right = std::min<int64_t>(start + runs.runs[i].count, target.width);
      // At x = -2 a run {1, 4} starts at -1, so left = 0, right = 3 and picture columns 2 to 4 are
      // copied.
      if (left < right)
        std::memcpy(to + left, from + (left - x), static_cast<size_t>(right - left) * sizeof(uint32_t));
    }
  }
}

}  // namespace platform
