// The block render: runs the sequencer tick by tick, mixes the voices and
// converts the block to 16-bit samples under the master volume; and a seek,
// the song run silently from its start to a position.
#pragma once

#include <atomic>
#include <cstdint>

#include "player/output/convert.h"
#include "player/output/player_state.h"

namespace xm {

enum class BlockResult {
  RENDERED,               // block next_block was filled; the song goes on
  SONG_ENDED_AFTER_THIS,  // the song ended inside the block; the rest is silence
  SONG_ENDED_NOTHING,     // the song had already ended; nothing was written
};

// Renders the next block into `block` (the caller's memory: a block of the
// device buffer, or of an offline render) with its read-outs under
// next_block, and advances next_block; unless the song had already ended,
// which leaves `block` alone.
BlockResult render_block(Player& p, OutputBlock& block);

// Restarts the song and runs it silently up to position_ms, so that the
// next render_block goes on from there; elapsed time then counts from the
// song's start. A position past the end of a song that does not loop ends
// it. Gives up early once cancel turns non-zero (a stop).
void seek_song(Player& p, uint32_t position_ms, const std::atomic<uint32_t>& cancel);

}  // namespace xm
