// The block render: ticks, mixing, conversion and read-outs of one block, and the silent run of a seek.
#include "player/output/render.h"

#include <algorithm>
#include <cstring>

#include "player/sequencer/sequencer.h"

namespace xm {

void reset_output(Player& p) {
  p.next_block = 0;
  p.heard_block.store(0, std::memory_order_relaxed);
  p.elapsed_ms.store(0, std::memory_order_relaxed);
  for (Readout& r : p.readout_ring) {
    r.levels.store(0, std::memory_order_relaxed);
    r.row_order.store(0, std::memory_order_relaxed);
  }
  p.song_ended.store(0, std::memory_order_relaxed);
}

namespace {

// Runs the sequencer and mixes up to `frames` (at most BLOCK_FRAMES) frames
// into the cleared accumulator, counting elapsed time. Returns the frames
// run: fewer only when the song ended, which is then marked.
uint32_t run_frames(Player& p, uint32_t frames) {
  Module& m = p.module;
  std::memset(&p.mix_accumulator, 0, sizeof p.mix_accumulator);
  uint32_t frames_left = frames;
  uint32_t n = m.tick_samples_left;
  uint32_t elapsed = p.elapsed_ms.load(std::memory_order_relaxed);
  while (frames_left > 0) {
    if (n == 0) {
      n = sequencer_tick(m, p.no_loop != 0);
      if (n == SONG_ENDED) {
        // What was mixed before the end is kept; the rest stays silent.
        n = 0;
        p.song_ended.store(1, std::memory_order_relaxed);
        break;
      }
    }
    uint32_t run = std::min(frames_left, n);
    mix_voices(m, p.mix_accumulator, frames - frames_left, run);
    elapsed += run * 20 / 960;  // truncated per run, so the count runs slow
    n -= run;
    frames_left -= run;
  }
  m.tick_samples_left = n;
  p.elapsed_ms.store(elapsed, std::memory_order_relaxed);
  return frames - frames_left;
}

}  // namespace

BlockResult render_block(Player& p, OutputBlock& block) {
  if (p.song_ended.load(std::memory_order_relaxed)) return BlockResult::SONG_ENDED_NOTHING;
  Module& m = p.module;
  bool ended = false;

  if (!p.paused.load(std::memory_order_relaxed)) {
    uint32_t run = run_frames(p, BLOCK_FRAMES);
    ended = p.song_ended.load(std::memory_order_relaxed) != 0;
    // An end right at the block start leaves nothing to deliver.
    if (ended && run == 0) return BlockResult::SONG_ENDED_NOTHING;
    p.readout_ring[p.next_block].row_order.store(
        static_cast<uint32_t>(m.current_row) | (static_cast<uint32_t>(m.current_order) << 16),
        std::memory_order_relaxed);
  } else {
    std::memset(&p.mix_accumulator, 0, sizeof p.mix_accumulator);
  }

  uint32_t levels = convert_block_best()(p.mix_accumulator.frames, block,
                                         p.master_volume.load(std::memory_order_relaxed));
  p.readout_ring[p.next_block].levels.store(levels, std::memory_order_relaxed);
  p.next_block = (p.next_block + 1) % BLOCK_COUNT;
  return ended ? BlockResult::SONG_ENDED_AFTER_THIS : BlockResult::RENDERED;
}

void seek_song(Player& p, uint32_t position_ms, const std::atomic<uint32_t>& cancel) {
  song_restart(p.module);
  p.song_ended.store(0, std::memory_order_relaxed);
  p.elapsed_ms.store(0, std::memory_order_relaxed);
  // Block by block as render_block runs them, so the state reached is the
  // one a render from the start has at that frame.
  uint64_t frames_left = uint64_t{position_ms} * (OUTPUT_RATE / 1000);
  while (frames_left > 0 && cancel.load(std::memory_order_relaxed) == 0) {
    uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(frames_left, BLOCK_FRAMES));
    if (run_frames(p, frames) < frames) return;  // past the end of a song that does not loop
    frames_left -= frames;
  }
}

}  // namespace xm
