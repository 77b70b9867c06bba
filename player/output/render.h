// The block render: runs the sequencer tick by tick, mixes the voices and
// converts the block to 16-bit samples under the master volume.
#pragma once

#include <cstdint>

#include "player/output/convert.h"
#include "player/output/player_state.h"

namespace xm {

enum class BlockResult {
  RENDERED,               // block next_block was filled; the song goes on
  SONG_ENDED_AFTER_THIS,  // the song ended inside the block; the rest is silence
  SONG_ENDED_NOTHING,     // the song had already ended; nothing was written
};

// Renders block next_block of the device buffer and advances next_block,
// unless the song had already ended.
BlockResult render_block(Player& p);

}  // namespace xm
