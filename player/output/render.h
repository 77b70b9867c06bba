// The block render: runs the sequencer tick by tick, mixes the voices and
// converts the block to 16-bit samples under the master volume.
#pragma once

#include <cstdint>

#include "player/output/player_state.h"

namespace xm {

// Accumulator values of this magnitude or more convert to +-32,767.
constexpr uint64_t CLIP_MAGNITUDE = 534749280;

enum class BlockResult {
  RENDERED,               // block next_block was filled; the song goes on
  SONG_ENDED_AFTER_THIS,  // the song ended inside the block; the rest is silence
  SONG_ENDED_NOTHING,     // the song had already ended; nothing was written
};

// The output sample for an exact accumulator value: |v| / 16,320 with halves
// going up, at most 32,767, scaled by master_volume / 32,768, with v's sign.
int16_t output_sample(int64_t v, uint32_t master_volume);

// Renders block next_block of the device buffer and advances next_block,
// unless the song had already ended.
BlockResult render_block(Player& p);

}  // namespace xm
