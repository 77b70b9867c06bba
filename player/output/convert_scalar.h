// The conversion of one mix sum, shared by the scalar block loop and the
// single-value conversion.
#pragma once

#include <cstdint>

#include "player/output/convert.h"

namespace xm {

constexpr uint32_t MIX_SCALE = 16320;  // 255 * 64: the scale of a voice's contribution
// Clamped first, every value fits 32 bits: CLIP_MAGNITUDE rounds to 32,767
// exactly, and everything beyond it would be clamped to that.
constexpr int64_t CLIP = static_cast<int64_t>(CLIP_MAGNITUDE);
static_assert((CLIP_MAGNITUDE + MIX_SCALE / 2) / MIX_SCALE == 32767);
static_assert((CLIP_MAGNITUDE - 1 + MIX_SCALE / 2) / MIX_SCALE == 32766);

struct ConvertedValue {
  int16_t sample;
  uint32_t magnitude;  // what the level sums add
};

inline ConvertedValue convert_value(int64_t v, uint32_t master_volume) {
  int32_t c = static_cast<int32_t>(v < -CLIP ? -CLIP : v > CLIP ? CLIP : v);
  uint32_t sign = static_cast<uint32_t>(c >> 31);  // all ones when negative
  uint32_t m = (static_cast<uint32_t>(c) ^ sign) - sign;
  // Adding half the divisor rounds halves up.
  uint32_t q = (m + MIX_SCALE / 2) / MIX_SCALE;
  uint32_t a = (q * master_volume) >> 15;
  return {static_cast<int16_t>((a ^ sign) - sign), a};
}

inline uint32_t block_levels(uint32_t left_sum, uint32_t right_sum) {
  return ((left_sum >> 10) << 16) | (right_sum >> 10);
}

}  // namespace xm
