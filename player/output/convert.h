// The output stage: a block of exact mix sums becomes 16-bit samples under
// the master volume, with the block's level sums. A scalar version and, where
// the processor has them, AVX2 and AVX-512 versions that give the same bits.
#pragma once

#include <cstdint>

#include "player/voice/mixer.h"

namespace xm {

// Accumulator values of this magnitude or more convert to +-32,767.
constexpr uint64_t CLIP_MAGNITUDE = 534749280;

// The output sample for an exact accumulator value: |v| / 16,320 with halves
// going up, at most 32,767, scaled by master_volume / 32,768, with v's sign.
int16_t output_sample(int64_t v, uint32_t master_volume);

// Converts BLOCK_FRAMES frames of acc (the 64-bit or the 32-bit sums of a
// MixAccumulator) into out and returns the block's levels: mean left
// magnitude << 16 | mean right magnitude.
template <typename Sum>
using ConvertBlockFrom = uint32_t (*)(const Sum (*acc)[2], int16_t (*out)[2], uint32_t master_volume);
using ConvertBlockFn = ConvertBlockFrom<int64_t>;

template <typename Sum>
uint32_t convert_block_scalar(const Sum (*acc)[2], int16_t (*out)[2], uint32_t master_volume);
// Null where the processor or the build lacks AVX2.
template <typename Sum = int64_t>
ConvertBlockFrom<Sum> convert_block_avx2_if_supported();
// Null where the processor or the build lacks AVX-512 (F and BW).
template <typename Sum = int64_t>
ConvertBlockFrom<Sum> convert_block_avx512_if_supported();
// The fastest version this processor runs.
template <typename Sum = int64_t>
ConvertBlockFrom<Sum> convert_block_best();

}  // namespace xm
