// The block render: runs the sequencer tick by tick, mixes the voices and
// converts the block to 16-bit samples under the master volume; and a seek,
// the song run unheard from its start to a position.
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

// A seek: restarts the song and runs it unheard (voices moved on without
// mixing) up to `frames` from its start, so that the next render_block goes
// on exactly as a render from the start would there; whole repeats of the
// song are skipped once seen (seek_repeat.h). The elapsed time then counts
// from the song's start. A position past the end of a song that does not
// loop ends it, at once where p.song_pass knows that end (or p.end_frame
// comes first). seek_begin starts one (replacing any under way),
// seek_continue runs it on by at most budget_frames of song and says whether
// it is done; seek_song does it all at once.
void seek_begin(Player& p, uint64_t frames);
bool seek_continue(Player& p, uint64_t budget_frames);
void seek_song(Player& p, uint64_t frames);

}  // namespace xm
