// The block render: ticks, mixing, conversion and read-outs of one block.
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

BlockResult render_block(Player& p, OutputBlock& block) {
  if (p.song_ended.load(std::memory_order_relaxed)) return BlockResult::SONG_ENDED_NOTHING;
  Module& m = p.module;
  std::memset(&p.mix_accumulator, 0, sizeof p.mix_accumulator);
  bool ended = false;

  if (!p.paused.load(std::memory_order_relaxed)) {
    uint32_t frames_left = BLOCK_FRAMES;
    uint32_t n = m.tick_samples_left;
    uint32_t elapsed = p.elapsed_ms.load(std::memory_order_relaxed);
    while (frames_left > 0) {
      if (n == 0) {
        n = sequencer_tick(m, p.no_loop != 0);
        if (n == SONG_ENDED) {
          // What was mixed before the end is kept; the rest stays silent.
          n = 0;
          ended = true;
          p.song_ended.store(1, std::memory_order_relaxed);
          break;
        }
      }
      uint32_t run = std::min(frames_left, n);
      mix_voices(m, p.mix_accumulator, BLOCK_FRAMES - frames_left, run);
      elapsed += run * 20 / 960;  // truncated per run, so the count runs slow
      n -= run;
      frames_left -= run;
    }
    m.tick_samples_left = n;
    p.elapsed_ms.store(elapsed, std::memory_order_relaxed);
    // An end right at the block start leaves nothing to deliver.
    if (ended && frames_left == BLOCK_FRAMES) return BlockResult::SONG_ENDED_NOTHING;
    p.readout_ring[p.next_block].row_order.store(
        static_cast<uint32_t>(m.current_row) | (static_cast<uint32_t>(m.current_order) << 16),
        std::memory_order_relaxed);
  }

  uint32_t levels = convert_block_best()(p.mix_accumulator.frames, block,
                                         p.master_volume.load(std::memory_order_relaxed));
  p.readout_ring[p.next_block].levels.store(levels, std::memory_order_relaxed);
  p.next_block = (p.next_block + 1) % BLOCK_COUNT;
  return ended ? BlockResult::SONG_ENDED_AFTER_THIS : BlockResult::RENDERED;
}

}  // namespace xm
