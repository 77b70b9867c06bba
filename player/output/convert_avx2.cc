// The output stage with AVX2: four frames (eight sums) at a time, bit for bit
// the scalar conversion.
#include "player/output/convert.h"

#include "player/output/convert_scalar.h"

#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace xm {

namespace {

// x / 16,320 for every 32-bit x is (x * DIV_MAGIC) >> DIV_SHIFT.
constexpr uint32_t DIV_MAGIC = 0x80808081u;
// DIV_MAGIC * 255 is 2^39 + 127, so a shift by 39 divides by 255 and six more bits divide by 64.
constexpr int DIV_SHIFT = 45;

template <typename Sum>
__attribute__((target("avx2"))) uint32_t convert_block_avx2(const Sum (*acc)[2], int16_t (*out)[2],
                                                            uint32_t master_volume) {
  const __m256i clip_high = _mm256_set1_epi64x(CLIP);
  const __m256i clip_low = _mm256_set1_epi64x(-CLIP);
  const __m256i clip_high32 = _mm256_set1_epi32(static_cast<int32_t>(CLIP));
  const __m256i clip_low32 = _mm256_set1_epi32(static_cast<int32_t>(-CLIP));
  // Gathers the low halves of four 64-bit sums and repeats them in both 128-bit halves, so the
  // blend below can take either half.
  const __m256i low_dwords = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  const __m256i half = _mm256_set1_epi32(MIX_SCALE / 2);
  const __m256i magic = _mm256_set1_epi64x(DIV_MAGIC);
  const __m256i volume = _mm256_set1_epi32(static_cast<int32_t>(master_volume));
  // The low 16 bits of each 32-bit lane, packed into the low 8 bytes of each half.
  const __m256i low_words = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1,
                                             0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
  __m256i sums = _mm256_setzero_si256();  // left in even lanes, right in odd lanes

  for (uint32_t f = 0; f < BLOCK_FRAMES; f += 4) {
    // Eight sums in memory order, clamped.
    __m256i c;
    if constexpr (std::is_same_v<Sum, int32_t>) {
      // 32-bit sums already lie eight to a register, so they need no narrowing.
      c = _mm256_min_epi32(_mm256_max_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc[f])), clip_low32),
                           clip_high32);
    } else {
      __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc[f]));
      __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc[f + 2]));
      // AVX2 has no 64-bit min or max, so each bound is a compare and a blend.
      a = _mm256_blendv_epi8(a, clip_high, _mm256_cmpgt_epi64(a, clip_high));
      a = _mm256_blendv_epi8(a, clip_low, _mm256_cmpgt_epi64(clip_low, a));
      b = _mm256_blendv_epi8(b, clip_high, _mm256_cmpgt_epi64(b, clip_high));
      b = _mm256_blendv_epi8(b, clip_low, _mm256_cmpgt_epi64(clip_low, b));
      // Clamped, each sum is its low 32 bits.
      c = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(a, low_dwords),
                             _mm256_permutevar8x32_epi32(b, low_dwords), 0xF0);
    }
    // The clamp keeps x at or below 534,757,440, so neither the absolute value nor the rounding
    // term can overflow a lane.
    __m256i x = _mm256_add_epi32(_mm256_abs_epi32(c), half);
    // The multiply reads only the low dword of each 64-bit lane: here the left sums, and on the
    // next line the right sums shifted down.
    __m256i q_even = _mm256_srli_epi64(_mm256_mul_epu32(x, magic), DIV_SHIFT);
    __m256i q_odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(x, 32), magic), DIV_SHIFT);
    // Puts the right quotients back in the odd lanes, which restores memory order.
    __m256i q = _mm256_blend_epi32(q_even, _mm256_slli_epi64(q_odd, 32), 0xAA);
    // At full volume 32,767 * 32,768 still fits 32 bits; at volume 16,384 a quotient of 32,767
    // becomes 16,383.
    __m256i magnitude = _mm256_srli_epi32(_mm256_mullo_epi32(q, volume), 15);
    sums = _mm256_add_epi32(sums, magnitude);
    // Takes the sign from the clamped sum; a zero sum gives 0, as its magnitude already is.
    __m256i samples = _mm256_sign_epi32(magnitude, c);
    // The byte shuffle cannot cross 128-bit halves, so the packed words end up in quadwords 0 and
    // 2; 0x08 brings those two together.
    samples = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(samples, low_words), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[f]), _mm256_castsi256_si128(samples));
  }

  alignas(32) uint32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sums);
  uint32_t left_sum = lanes[0] + lanes[2] + lanes[4] + lanes[6];
  uint32_t right_sum = lanes[1] + lanes[3] + lanes[5] + lanes[7];
  return block_levels(left_sum, right_sum);
}

}  // namespace

template <typename Sum>
ConvertBlockFrom<Sum> convert_block_avx2_if_supported() {
  // Only the function above is compiled for AVX2, so it must not be called before this run-time
  // check succeeds.
  return __builtin_cpu_supports("avx2") ? &convert_block_avx2<Sum> : nullptr;
}

}  // namespace xm

#else

namespace xm {
template <typename Sum>
ConvertBlockFrom<Sum> convert_block_avx2_if_supported() {
  // Null makes convert_block_best fall back to the scalar loop.
  return nullptr;
}
}  // namespace xm

#endif

namespace xm {
template ConvertBlockFrom<int32_t> convert_block_avx2_if_supported();
template ConvertBlockFrom<int64_t> convert_block_avx2_if_supported();
}  // namespace xm
