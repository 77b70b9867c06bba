// The per-frame arithmetic of the mixer, shared by every version of the run
// loop so that all of them round alike.
#pragma once

#include <algorithm>
#include <cstdint>

#include "player/voice/mix_run.h"

namespace xm {

// Rounds toward zero at odd multiples of 64, as the output scale expects;
// the result always fits 32 bits for gains within 0..127 * 128.
inline int64_t mix_contribution(int64_t g) {
  return static_cast<int32_t>(((g >> 6) + (g < 0 ? 1 : 0)) >> 1);
}

// Interpolated sample at a 32.32 position, scaled by 64.
inline int64_t mix_interpolate(const int16_t* data, uint64_t position) {
  const uint32_t whole = static_cast<uint32_t>(position >> 32);
  const int64_t s0 = data[whole];
  const int64_t s1 = data[whole + 1];
  const uint32_t half_frac = static_cast<uint32_t>(position) >> 1;
  return 64 * s0 + (((s1 - s0) * half_frac) >> 25);
}

// The ramping and the steady loop are separate so that neither tests the ramp per frame.
template <bool kRamp, typename Sum>
inline void mix_frames_scalar(const MixRun& run, Sum (*dst)[2], uint32_t frames) {
  uint64_t position = run.position;
  int32_t gain_left = run.gain_left;
  int32_t gain_right = run.gain_right;
  for (uint32_t j = 0; j < frames; ++j) {
    const int64_t x = mix_interpolate(run.data, position);
    dst[j][0] = static_cast<Sum>(dst[j][0] + mix_contribution(x * gain_left));
    dst[j][1] = static_cast<Sum>(dst[j][1] + mix_contribution(x * gain_right));
    if constexpr (kRamp) {
      gain_left += run.inc_left;
      gain_right += run.inc_right;
    }
    position += run.advance;
  }
}

// The run from frame `first` on.
inline MixRun run_from(const MixRun& run, uint32_t first) {
  MixRun r = run;
  r.position = run.position + first * run.advance;
  r.gain_left = run.gain_left + static_cast<int32_t>(first) * run.inc_left;
  r.gain_right = run.gain_right + static_cast<int32_t>(first) * run.inc_right;
  return r;
}

// Whether every gain of the run lies strictly within +-bound: the gains of
// its first and last frames, as in between they move in a line.
inline bool gains_within(const MixRun& run, uint32_t frames, int32_t bound) {
  const int64_t last = frames - 1;
  const int64_t l0 = run.gain_left, r0 = run.gain_right;
  const int64_t l1 = l0 + last * run.inc_left, r1 = r0 + last * run.inc_right;
  return std::max({l0, r0, l1, r1}) < bound && std::min({l0, r0, l1, r1}) > -bound;
}

}  // namespace xm
