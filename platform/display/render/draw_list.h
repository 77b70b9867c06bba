// A frame's draws, kept in order until the frame is needed and then run band by band of rows.
//
// Drawing the 1.9 MB frame one sprite after the other makes every blend read pixels that the
// background copy pushed out of the cache long before. Run by bands, a band's rows are copied, blended
// and keyed while they stay in the cache. Each draw paints its pixels in a band exactly as it would in
// the whole frame (a band is the frame's rows seen through a shorter surface, the draw moved up with
// them), and every pixel still gets the draws in their order, so the frame comes out the same.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display/render/keyed_runs.h"
#include "platform/display/render/prerotated.h"
#include "platform/display/render/renderer.h"

namespace platform {

struct DrawCommand {
  enum class Kind : uint8_t { opaque, keyed, rotated, prerotated };
  Kind kind = Kind::opaque;
  int x = 0, y = 0;
  Image image;                             // opaque, keyed, rotated
  uint32_t key = 0;                        // keyed, rotated
  Rotation rotation;                       // rotated
  int opacity = 255;                       // rotated, prerotated
  const TexelBounds* bounds = nullptr;     // rotated
  const Prerotated* prepared = nullptr;    // prerotated
  const KeyedRuns* runs = nullptr;         // keyed, when known: keyed_runs(image, key)
};

// Rows a band holds: 32 rows of an 800-pixel frame are 100 KB, well inside a core's second-level cache.
constexpr int BAND_ROWS = 32;

// The rows [first, end) of the target that the command can paint; first >= end when it paints none.
struct RowRange {
  int64_t first = 0;
  int64_t end = 0;
};
RowRange rows_painted(const DrawCommand& command, const Surface& target);

// The pictures and prepared rows a kept command points to must stay unchanged until run or discard.
class DrawList {
 public:
  void add(const DrawCommand& command, const Surface& target);
  // Paints every kept command into target (the surface they were added for) and forgets them.
  void run(const Surface& target);
  void discard();
  bool empty() const { return commands_.empty(); }

 private:
  struct Kept {
    DrawCommand command;
    int32_t first_band, last_band;
  };
  std::vector<Kept> commands_;
  // The commands of each band in drawing order: band b's are entries_[starts_[b] .. starts_[b + 1]).
  std::vector<uint32_t> starts_;
  std::vector<uint32_t> entries_;
};

}  // namespace platform
