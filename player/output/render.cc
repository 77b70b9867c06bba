// The block render and the conversion of the exact mix to 16-bit output.
#include "player/output/render.h"

#include <algorithm>
#include <cstring>

#include "player/sequencer/sequencer.h"

namespace xm {

namespace {

constexpr uint32_t MIX_SCALE = 16320;  // 255 * 64: the scale of a voice's contribution

// Magnitude of an output sample before the sign: the rounded, clamped
// quotient under the master volume.
uint32_t output_magnitude(int64_t v, uint32_t master_volume) {
  uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  // Adding half the divisor rounds halves up.
  uint32_t q = m >= CLIP_MAGNITUDE ? 32767u : (static_cast<uint32_t>(m) + MIX_SCALE / 2) / MIX_SCALE;
  return (q * master_volume) >> 15;
}

// Converts the accumulator into block b of the device buffer; returns the
// block's levels.
uint32_t convert_block(Player& p, uint32_t b) {
  uint32_t volume = p.master_volume.load(std::memory_order_relaxed);
  uint32_t left_sum = 0;
  uint32_t right_sum = 0;
  const auto& acc = p.mix_accumulator.frames;
  auto& out = p.device_buffer[b];
  for (uint32_t f = 0; f < BLOCK_FRAMES; ++f) {
    uint32_t left = output_magnitude(acc[f][0], volume);
    uint32_t right = output_magnitude(acc[f][1], volume);
    left_sum += left;
    right_sum += right;
    out[f][0] = static_cast<int16_t>(acc[f][0] < 0 ? -static_cast<int32_t>(left) : static_cast<int32_t>(left));
    out[f][1] = static_cast<int16_t>(acc[f][1] < 0 ? -static_cast<int32_t>(right) : static_cast<int32_t>(right));
  }
  return ((left_sum >> 10) << 16) | (right_sum >> 10);
}

}  // namespace

int16_t output_sample(int64_t v, uint32_t master_volume) {
  int32_t a = static_cast<int32_t>(output_magnitude(v, master_volume));
  return static_cast<int16_t>(v < 0 ? -a : a);
}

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

BlockResult render_block(Player& p) {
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

  p.readout_ring[p.next_block].levels.store(convert_block(p, p.next_block), std::memory_order_relaxed);
  p.next_block = (p.next_block + 1) % BLOCK_COUNT;
  return ended ? BlockResult::SONG_ENDED_AFTER_THIS : BlockResult::RENDERED;
}

}  // namespace xm
