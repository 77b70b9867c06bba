// The portable output stage, and the choice of the fastest one.
#include "player/output/convert.h"

#include "player/output/convert_scalar.h"

namespace xm {

// Turns exact mix sums into 16-bit samples and picks the block converter for this processor. The
// single-value call and the block loop both go through convert_value, so the same sum gives the
// same sample in either.
int16_t output_sample(int64_t v, uint32_t master_volume) { return convert_value(v, master_volume).sample; }

template <typename Sum>
uint32_t convert_block_scalar(const Sum (*acc)[2], int16_t (*out)[2], uint32_t master_volume) {
  // With a master volume up to 32,768 a magnitude is at most 32,767, so 1,024 of them stay below
  // 2^25.
  uint32_t left_sum = 0;
  uint32_t right_sum = 0;
  for (uint32_t f = 0; f < BLOCK_FRAMES; ++f) {
    ConvertedValue left = convert_value(acc[f][0], master_volume);
    ConvertedValue right = convert_value(acc[f][1], master_volume);
    out[f][0] = left.sample;
    out[f][1] = right.sample;
    left_sum += left.magnitude;
    right_sum += right.magnitude;
  }
  return block_levels(left_sum, right_sum);
}

template <typename Sum>
ConvertBlockFrom<Sum> convert_block_best() {
  // The processor is probed once per Sum type, on the first call; later calls return the stored
  // pointer.
  static const ConvertBlockFrom<Sum> best = [] {
    if (ConvertBlockFrom<Sum> avx512 = convert_block_avx512_if_supported<Sum>()) return avx512;
    ConvertBlockFrom<Sum> avx2 = convert_block_avx2_if_supported<Sum>();
    return avx2 ? avx2 : &convert_block_scalar<Sum>;
  }();
  return best;
}

template uint32_t convert_block_scalar(const int32_t (*)[2], int16_t (*)[2], uint32_t);
template uint32_t convert_block_scalar(const int64_t (*)[2], int16_t (*)[2], uint32_t);
template ConvertBlockFrom<int32_t> convert_block_best();
template ConvertBlockFrom<int64_t> convert_block_best();

}  // namespace xm
