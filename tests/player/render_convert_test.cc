// The output stage: single values, and the vector block conversion against
// the scalar one, bit for bit.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "player/output/convert.h"

namespace {

// Pins the conversion of mixed sums to 16-bit samples at hand-worked values, then uses the scalar
// converter on 64-bit sums as the reference for the other converters. `expect_scalar_block` fills
// a narrow and a wide buffer with equal values, converts both and compares the returned levels and
// the samples. The last three tests pass it the 32-bit scalar version and the AVX2 and AVX-512
// versions. A fault in the 64-bit scalar code would therefore show only in the single values.
TEST(OutputConversion, SingleValues) {
  static const struct {
    // 16320 units make one output step, and halves round away from zero: 8160 gives 1 and -8160
    // gives -1. Large values clamp to 32767 on both sides, so -32768 never comes out.
    int64_t value;
    // 32768 leaves the sample unchanged; 16384 halves 32767 to 16383 and -32767 to -16383,
    // dropping the fraction toward zero.
    uint32_t master_volume;
    int16_t expected;
  } cases[] = {
      {0, 32768, 0},
      {8159, 32768, 0},
      {8160, 32768, 1},
      {-8159, 32768, 0},
      {-8160, 32768, -1},
      {16320 + 8159, 32768, 1},
      {16320 + 8160, 32768, 2},
      {534749279, 32768, 32766},
      {534749280, 32768, 32767},
      {-534749280, 32768, -32767},
      {std::numeric_limits<int32_t>::min(), 32768, -32767},
      {std::int64_t{1} << 40, 32768, 32767},
      {-(std::int64_t{1} << 40), 32768, -32767},
      {std::numeric_limits<int64_t>::min(), 32768, -32767},
      {std::numeric_limits<int64_t>::max(), 32768, 32767},
      {534749280, 16384, 16383},
      {-534749280, 16384, -16383},
      {534749280, 1, 0},
      {16320 * 3, 21846, 2},  // (3 * 21846) >> 15 = 2, the bits below are dropped
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xm::output_sample(c.value, c.master_volume), c.expected)
        << "value " << c.value << " at master volume " << c.master_volume;
  }
}

// Values around every rounding and clamping edge, and random ones of every size
// (for 32-bit sums, every size that fits), against the scalar conversion of
// the same values as 64-bit sums.
template <typename Sum>
void expect_scalar_block(xm::ConvertBlockFrom<Sum> vector_block) {
  // 24480 is 1.5 steps and rounds to 2. 534765600 is 32767.5 steps, which would round to 32768
  // without the clamp.
  static const int64_t edges[] = {0, 8159, 8160, 16319, 16320, 24479, 24480, 534749279, 534749280,
                                  534749281, 534765600, std::numeric_limits<int32_t>::max(),
                                  std::int64_t{1} << 32, std::numeric_limits<int64_t>::max()};
  auto acc = std::make_unique<Sum[][2]>(xm::BLOCK_FRAMES);
  auto wide = std::make_unique<int64_t[][2]>(xm::BLOCK_FRAMES);
  // The fixed seed repeats the same values on each run, so a failure can be reproduced.
  std::mt19937_64 rng(7);
  static const uint32_t volumes[] = {1, 130, 21846, 32767, 32768};
  for (int round = 0; round < 8; ++round) {
    for (uint32_t f = 0; f < xm::BLOCK_FRAMES; ++f) {
      for (int side = 0; side < 2; ++side) {
        uint64_t r = rng();
        int64_t v = static_cast<int64_t>(r >> (r % 64));  // magnitudes of every size
        if (r % 3 == 0) v = edges[r % std::size(edges)];
        v = (r >> 63) ? -v : v;
        if (v == std::numeric_limits<int64_t>::max() && (r & 1)) v = std::numeric_limits<int64_t>::min();
        // Without the clamp, 2^32 cast to a 32-bit sum would become 0 while `wide` kept 2^32, and
        // the two inputs would no longer match.
        v = std::clamp<int64_t>(v, std::numeric_limits<Sum>::min(), std::numeric_limits<Sum>::max());
        acc[f][side] = static_cast<Sum>(v);
        wide[f][side] = v;
      }
    }
    for (uint32_t volume : volumes) {
      int16_t scalar_out[xm::BLOCK_FRAMES][2];
      int16_t vector_out[xm::BLOCK_FRAMES][2];
      uint32_t scalar_levels = xm::convert_block_scalar(wide.get(), scalar_out, volume);
      uint32_t vector_levels = vector_block(acc.get(), vector_out, volume);
      EXPECT_EQ(vector_levels, scalar_levels) << "round " << round << ", volume " << volume;
      for (uint32_t f = 0; f < xm::BLOCK_FRAMES; ++f) {
        for (int side = 0; side < 2; ++side) {
          // A mismatch here leaves only this helper, so a caller's next call still runs.
          ASSERT_EQ(vector_out[f][side], scalar_out[f][side])
              << "round " << round << ", volume " << volume << ", frame " << f << ", value " << wide[f][side];
        }
      }
    }
  }
}

TEST(OutputConversion, ThirtyTwoBitSumsConvertAsTheSameSixtyFourBitOnes) {
  expect_scalar_block<int32_t>(&xm::convert_block_scalar<int32_t>);
}

TEST(OutputConversion, Avx2BlockEqualsScalar) {
  // Tested before use because without AVX2 there is no function to call.
  if (!xm::convert_block_avx2_if_supported()) GTEST_SKIP() << "no AVX2 on this processor";
  expect_scalar_block<int64_t>(xm::convert_block_avx2_if_supported<int64_t>());
  expect_scalar_block<int32_t>(xm::convert_block_avx2_if_supported<int32_t>());
}

TEST(OutputConversion, Avx512BlockEqualsScalar) {
  if (!xm::convert_block_avx512_if_supported()) GTEST_SKIP() << "no AVX-512 on this processor";
  expect_scalar_block<int64_t>(xm::convert_block_avx512_if_supported<int64_t>());
  expect_scalar_block<int32_t>(xm::convert_block_avx512_if_supported<int32_t>());
}

}  // namespace
