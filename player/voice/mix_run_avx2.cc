// The run loop in AVX2: four frames per pass, both sides of two frames per
// multiply, the same sums as the scalar loop bit for bit.
#include "player/voice/mix_run.h"
#include "player/voice/mix_run_scalar.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define XM_HAVE_AVX2_RUN 1
#endif

namespace xm {

#ifdef XM_HAVE_AVX2_RUN

namespace {

// The (s0, s1) pair at a 32.32 position as one 32-bit value, s0 in the low half.
inline int pair_at(const int16_t* data, uint64_t position) {
  int pair;
  std::memcpy(&pair, data + (position >> 32), sizeof pair);
  return pair;
}

// Four frames per pass. The sample pairs (s0, s1) are loaded from a scalar
// position (a gather is several times slower on some processors); the four
// 32.32 positions also sit in 64-bit lanes, whose low words give the
// fractions. The interpolation and the gain products are exact 64-bit
// products of which only the low 32 bits of the shifted result are kept;
// every such value fits 32 bits, so logical shifts give the arithmetic ones.
template <bool kRamp>
__attribute__((target("avx2"))) void mix_groups_avx2(const MixRun& run, int64_t (*dst)[2],
                                                     uint32_t groups) {
  // Positions wrap modulo 2^64 like the scalar loop's (a backward step is a negated one).
  const uint64_t a = run.advance;
  uint64_t p = run.position;
  const int16_t* const data = run.data;  // a local, so the stores to dst need not reload it
  auto lane = [](uint64_t v) { return static_cast<long long>(v); };
  __m256i position = _mm256_setr_epi64x(lane(p), lane(p + a), lane(p + 2 * a), lane(p + 3 * a));
  const __m256i advance4 = _mm256_set1_epi64x(lane(4 * a));
  // pmaddwd weights on the (s0, s1) pairs: s1 - s0, and 64 * s0.
  const __m128i diff_weights = _mm_set1_epi32(0x0001FFFF);
  const __m128i base_weights = _mm_set1_epi32(64);

  // Gains of frames 0 and 2 (left, right, left, right), and of frames 1 and 3.
  const int32_t gl = run.gain_left, gr = run.gain_right;
  const int32_t il = run.inc_left, ir = run.inc_right;
  __m256i gains_even = _mm256_setr_epi32(gl, 0, gr, 0, gl + 2 * il, 0, gr + 2 * ir, 0);
  __m256i gains_odd = _mm256_setr_epi32(gl + il, 0, gr + ir, 0, gl + 3 * il, 0, gr + 3 * ir, 0);
  const __m256i inc4 = _mm256_setr_epi32(4 * il, 0, 4 * ir, 0, 4 * il, 0, 4 * ir, 0);

  for (uint32_t g = 0; g < groups; ++g, dst += 4) {
    __m128i pairs = _mm_cvtsi32_si128(pair_at(data, p));
    pairs = _mm_insert_epi32(pairs, pair_at(data, p + a), 1);
    pairs = _mm_insert_epi32(pairs, pair_at(data, p + 2 * a), 2);
    pairs = _mm_insert_epi32(pairs, pair_at(data, p + 3 * a), 3);
    p += 4 * a;
    const __m256i diff = _mm256_cvtepu32_epi64(_mm_madd_epi16(pairs, diff_weights));
    const __m256i base = _mm256_cvtepu32_epi64(_mm_madd_epi16(pairs, base_weights));
    const __m256i half_frac = _mm256_srli_epi32(position, 1);
    const __m256i slope = _mm256_srli_epi64(_mm256_mul_epi32(diff, half_frac), 25);
    const __m256i x = _mm256_add_epi32(slope, base);

    // x of frames 0, 0, 2, 2 and 1, 1, 3, 3 against the matching gains.
    const __m256i prod_even = _mm256_mul_epi32(_mm256_unpacklo_epi64(x, x), gains_even);
    const __m256i prod_odd = _mm256_mul_epi32(_mm256_unpackhi_epi64(x, x), gains_odd);
    const __m256i t = _mm256_castps_si256(_mm256_shuffle_ps(
        _mm256_castsi256_ps(_mm256_srli_epi64(prod_even, 6)),
        _mm256_castsi256_ps(_mm256_srli_epi64(prod_odd, 6)), _MM_SHUFFLE(2, 0, 2, 0)));
    // t holds L0 R0 L1 R1 | L2 R2 L3 R3; negative values get 1 before the halving.
    const __m256i c = _mm256_srai_epi32(_mm256_sub_epi32(t, _mm256_srai_epi32(t, 31)), 1);

    __m256i* out = reinterpret_cast<__m256i*>(dst);
    const __m256i lo = _mm256_cvtepi32_epi64(_mm256_castsi256_si128(c));
    const __m256i hi = _mm256_cvtepi32_epi64(_mm256_extracti128_si256(c, 1));
    _mm256_storeu_si256(out, _mm256_add_epi64(_mm256_loadu_si256(out), lo));
    _mm256_storeu_si256(out + 1, _mm256_add_epi64(_mm256_loadu_si256(out + 1), hi));

    position = _mm256_add_epi64(position, advance4);
    if constexpr (kRamp) {
      gains_even = _mm256_add_epi32(gains_even, inc4);
      gains_odd = _mm256_add_epi32(gains_odd, inc4);
    }
  }
}

__attribute__((target("avx2"))) void mix_run_avx2(const MixRun& run, int64_t (*dst)[2],
                                                  uint32_t frames) {
  const bool ramp = run.inc_left != 0 || run.inc_right != 0;
  const uint32_t groups = frames / 4;
  if (ramp) {
    mix_groups_avx2<true>(run, dst, groups);
  } else {
    mix_groups_avx2<false>(run, dst, groups);
  }
  const uint32_t done = groups * 4;
  if (done == frames) return;
  MixRun tail = run;
  tail.position = run.position + done * run.advance;
  tail.gain_left = run.gain_left + static_cast<int32_t>(done) * run.inc_left;
  tail.gain_right = run.gain_right + static_cast<int32_t>(done) * run.inc_right;
  if (ramp) {
    mix_frames_scalar<true>(tail, dst + done, frames - done);
  } else {
    mix_frames_scalar<false>(tail, dst + done, frames - done);
  }
}

}  // namespace

MixRunFn mix_run_avx2_if_supported() {
  return __builtin_cpu_supports("avx2") ? &mix_run_avx2 : nullptr;
}

#else

MixRunFn mix_run_avx2_if_supported() { return nullptr; }

#endif

}  // namespace xm
