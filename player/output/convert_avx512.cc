// The output stage with AVX-512: eight frames (sixteen sums) at a time, bit
// for bit the scalar conversion. 64-bit min and max clamp the sums, and a
// narrowing move makes them the 32-bit values the rest works on.
#include "player/output/convert.h"

#include "player/output/convert_scalar.h"

#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

// GCC 12's AVX-512 intrinsics start their unmasked results from an undefined
// register, which it then takes for a read of an uninitialized value.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace xm {

namespace {

// x / 16,320 for every 32-bit x is (x * DIV_MAGIC) >> DIV_SHIFT.
constexpr uint32_t DIV_MAGIC = 0x80808081u;
constexpr int DIV_SHIFT = 45;

template <typename Sum>
__attribute__((target("avx512f,avx512bw"))) uint32_t convert_block_avx512(const Sum (*acc)[2], int16_t (*out)[2],
                                                                          uint32_t master_volume) {
  const __m512i clip_high = _mm512_set1_epi64(CLIP);
  const __m512i clip_low = _mm512_set1_epi64(-CLIP);
  const __m512i clip_high32 = _mm512_set1_epi32(static_cast<int32_t>(CLIP));
  const __m512i clip_low32 = _mm512_set1_epi32(static_cast<int32_t>(-CLIP));
  const __m512i half = _mm512_set1_epi32(MIX_SCALE / 2);
  const __m512i magic = _mm512_set1_epi64(DIV_MAGIC);
  const __m512i volume = _mm512_set1_epi32(static_cast<int32_t>(master_volume));
  __m512i sums = _mm512_setzero_si512();  // left in even lanes, right in odd lanes

  for (uint32_t f = 0; f < BLOCK_FRAMES; f += 8) {
    // Sixteen sums in memory order, clamped.
    __m512i c;
    if constexpr (std::is_same_v<Sum, int32_t>) {
      c = _mm512_min_epi32(_mm512_max_epi32(_mm512_loadu_si512(acc[f]), clip_low32), clip_high32);
    } else {
      const __m512i a = _mm512_min_epi64(_mm512_max_epi64(_mm512_loadu_si512(acc[f]), clip_low), clip_high);
      const __m512i b = _mm512_min_epi64(_mm512_max_epi64(_mm512_loadu_si512(acc[f + 4]), clip_low), clip_high);
      // Clamped, each sum is its low 32 bits.
      c = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi64_epi32(a)), _mm512_cvtepi64_epi32(b), 1);
    }
    const __m512i x = _mm512_add_epi32(_mm512_abs_epi32(c), half);
    // The odd lanes' quotients land in their high dwords: bits 45.. of the product, shifted by 13.
    const __m512i q_even = _mm512_srli_epi64(_mm512_mul_epu32(x, magic), DIV_SHIFT);
    const __m512i q_odd = _mm512_srli_epi64(_mm512_mul_epu32(_mm512_srli_epi64(x, 32), magic), DIV_SHIFT - 32);
    const __m512i q = _mm512_mask_blend_epi32(0xAAAA, q_even, q_odd);
    const __m512i magnitude = _mm512_srli_epi32(_mm512_mullo_epi32(q, volume), 15);
    sums = _mm512_add_epi32(sums, magnitude);
    const __m512i samples = _mm512_mask_sub_epi32(magnitude, _mm512_cmplt_epi32_mask(c, _mm512_setzero_si512()), _mm512_setzero_si512(),
                                                  magnitude);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[f]), _mm512_cvtepi32_epi16(samples));
  }

  alignas(64) uint32_t lanes[16];
  _mm512_store_si512(lanes, sums);
  uint32_t left_sum = 0, right_sum = 0;
  for (int i = 0; i < 16; i += 2) {
    left_sum += lanes[i];
    right_sum += lanes[i + 1];
  }
  return block_levels(left_sum, right_sum);
}

}  // namespace

template <typename Sum>
ConvertBlockFrom<Sum> convert_block_avx512_if_supported() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") ? &convert_block_avx512<Sum>
                                                                                 : nullptr;
}

}  // namespace xm

#else

namespace xm {
template <typename Sum>
ConvertBlockFrom<Sum> convert_block_avx512_if_supported() {
  return nullptr;
}
}  // namespace xm

#endif

namespace xm {
template ConvertBlockFrom<int32_t> convert_block_avx512_if_supported();
template ConvertBlockFrom<int64_t> convert_block_avx512_if_supported();
}  // namespace xm
