// The instrument auto-vibrato: waveforms, sweep and the pitch offset per tick.
#include "player/voice/auto_vibrato.h"

#include <algorithm>

namespace xm {

// Each tick turns the position into a wave value, scales it by depth and sweep and adds it to the
// channel's pitch offset; sweep and position then advance for the next tick.
const uint8_t quarter_sine[65] = {
    0,  2,  3,  5,  6,  8,  9,  11, 12, 14, 16, 17, 19, 20, 22, 23, 24,
    26, 27, 29, 30, 32, 33, 34, 36, 37, 38, 39, 41, 42, 43, 44, 45, 46,
    47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 56, 57, 58, 59, 59, 60, 60,
    61, 61, 62, 62, 62, 63, 63, 63, 64, 64, 64, 64, 64, 64};

int32_t auto_vibrato_wave(uint8_t type, uint8_t pos) {
  const int32_t p = pos;
  switch (type) {
    case 0: {
      // One quarter serves the whole sine: position 96 mirrors to entry 32 and gives 45, position
      // 224 gives -45.
      const int32_t q = p & 127;
      const int32_t w = quarter_sine[q <= 64 ? q : 128 - q];
      return p < 128 ? w : -w;
    }
    case 1:
      return p < 128 ? 64 : -64;
    case 2:
      // Falls from 0 to -64, jumps to 64 at position 128, then falls back to 0.
      return (128 - ((p + 128) & 255)) >> 1;
    default:
      return (128 - ((128 - p) & 255)) >> 1;
  }
}

void auto_vibrato_step(Channel& ch, const Instrument& in) {
  const int32_t sweep = in.auto_vibrato_sweep;
  int32_t d = in.auto_vibrato_depth *
              auto_vibrato_wave(in.auto_vibrato_type, static_cast<uint8_t>(ch.autovib_pos));
  // The depth grows from 0 to full over `sweep` ticks.
  if (sweep != 0) d = ch.autovib_sweep * d / sweep;
  // The shift rounds down, so -2 becomes -1 but 2 becomes 0.
  ch.pitch_delta += d >> 6;
  ch.autovib_sweep = std::min(ch.autovib_sweep + 1, sweep);
  ch.autovib_pos = (ch.autovib_pos + in.auto_vibrato_rate) & 255;
  ch.update_flags |= UPD_PITCH;
}

}  // namespace xm
