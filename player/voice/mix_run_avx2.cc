// The run loop in AVX2: eight frames per pass, both sides of two frames per
// multiply, the same sums as the scalar loop bit for bit.
#include "player/voice/mix_run.h"
#include "player/voice/mix_run_scalar.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define XM_HAVE_AVX2_RUN 1
#endif

namespace xm {

#ifdef XM_HAVE_AVX2_RUN

namespace {

#define XM_AVX2 __attribute__((target("avx2,bmi2")))

// The (s0, s1) pair at a 32.32 position as one 32-bit value, s0 in the low half.
inline int pair_at(const int16_t* data, uint64_t position) {
  int pair;
  std::memcpy(&pair, data + (position >> 32), sizeof pair);
  return pair;
}

inline int32_t low_dword(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// The high dwords of two registers of 64-bit values, as L R L R | L R L R.
XM_AVX2 inline __m256i pack_high_dwords(__m256i even, __m256i odd) {
  return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(even), _mm256_castsi256_ps(odd),
                                               _MM_SHUFFLE(3, 1, 3, 1)));
}

// Adds two frames' contributions (L R L R) to the sums at `at`.
template <typename Sum>
XM_AVX2 inline void accumulate(Sum (*at)[2], __m128i c) {
  if constexpr (std::is_same_v<Sum, int32_t>) {
    auto* sums = reinterpret_cast<__m128i*>(at);
    _mm_storeu_si128(sums, _mm_add_epi32(_mm_loadu_si128(sums), c));
  } else {
    auto* sums = reinterpret_cast<__m256i*>(at);
    _mm256_storeu_si256(sums, _mm256_add_epi64(_mm256_loadu_si256(sums), _mm256_cvtepi32_epi64(c)));
  }
}

// Where the eight frames of a pass take their sample pairs from.
enum class Pairs {
  kLoaded,    // one load per frame: any step
  kShuffled,  // steps under two frames: each half of the register loads the eight values its four
              // frames lie in once, and a byte shuffle picks every frame's (s0, s1) out of them
};

// Eight frames per pass, frames 0-3 in the low half of each register and 4-7 in the high half.
//
// Each half has a base frame: frame 0 (4), or going backward with shuffled
// pairs frame 3 (7), so that the base is the half's lowest position. Frame k
// lies (k - base) steps from it: its fraction is the base's fraction plus
// frac((k - base) * step), and it lies whole((k - base) * step) + carry values
// past the base. Fractions are kept with their top bit flipped, so that a
// signed compare finds the carries and an arithmetic shift gives frac / 2 -
// 2^30; the -2^30 comes back as 32 * (s1 - s0), which the weights absorb.
//
// x, the interpolated value, is taken times 2^10 and the gains times 2^16, so
// each 64-bit product holds x * gain / 64 in its high half (the caller keeps
// gains within +-2^15).
template <bool kRamp, Pairs kPairs, typename Sum>
XM_AVX2 void mix_passes(const MixRun& run, Sum (*dst)[2], uint32_t passes) {
  const uint64_t a = run.advance;
  const int first = kPairs == Pairs::kShuffled && a >> 63 != 0 ? 3 : 0;  // base frame of a half
  const int16_t* const data = run.data;

  // Offsets of a half's four frames from its base (>= 0 for shuffled pairs), and what they give.
  const uint64_t off0 = 0 - static_cast<uint64_t>(first) * a, off1 = off0 + a, off2 = off1 + a,
                 off3 = off2 + a;
  const __m256i kf = _mm256_broadcastsi128_si256(
      _mm_setr_epi32(low_dword(off0), low_dword(off1), low_dword(off2), low_dword(off3)));
  const __m256i kf_flipped = _mm256_xor_si256(kf, _mm256_set1_epi32(INT32_MIN));
  __m256i shuffle0 = _mm256_setzero_si256();
  if constexpr (kPairs == Pairs::kShuffled) {
    const __m128i whole = _mm_setr_epi32(low_dword(off0 >> 32), low_dword(off1 >> 32),
                                         low_dword(off2 >> 32), low_dword(off3 >> 32));
    shuffle0 = _mm256_broadcastsi128_si256(_mm_add_epi32(
        _mm_mullo_epi32(whole, _mm_set1_epi32(0x02020202)), _mm_set1_epi32(0x03020100)));
  }
  const __m256i carry_bytes = _mm256_set1_epi32(0x02020202);

  uint64_t base = run.position + static_cast<uint64_t>(first) * a;
  const uint64_t half_apart = 4 * a;
  const uint64_t pass_advance = 8 * a;
  const int32_t f0 = low_dword(base), f4 = low_dword(base + half_apart);
  // Fractions of the pass's eight frames, top bit flipped.
  __m256i frac = _mm256_add_epi32(
      _mm256_xor_si256(_mm256_setr_epi32(f0, f0, f0, f0, f4, f4, f4, f4), _mm256_set1_epi32(INT32_MIN)), kf);
  const __m256i frac_advance = _mm256_set1_epi32(low_dword(pass_advance));

  // pmaddwd weights on the (s0, s1) pairs: s1 - s0, and 32 * (s0 + s1).
  const __m256i diff_weights = _mm256_set1_epi32(0x0001FFFF);
  const __m256i sum_weights = _mm256_set1_epi32(0x00200020);

  // Gains * 2^16 of frames 0 and 4, 1 and 5, 2 and 6, 3 and 7, as (left, right | left, right).
  auto g16 = [](int32_t gain) { return static_cast<long long>(static_cast<uint32_t>(gain) << 16); };
  const int32_t gl = run.gain_left, gr = run.gain_right, il = run.inc_left, ir = run.inc_right;
  __m256i gains0, gains1, gains2, gains3, inc8;
  if constexpr (kRamp) {
    gains0 = _mm256_setr_epi64x(g16(gl), g16(gr), g16(gl + 4 * il), g16(gr + 4 * ir));
    const __m256i inc1 = _mm256_setr_epi64x(g16(il), g16(ir), g16(il), g16(ir));
    gains1 = _mm256_add_epi32(gains0, inc1);
    gains2 = _mm256_add_epi32(gains1, inc1);
    gains3 = _mm256_add_epi32(gains2, inc1);
    inc8 = _mm256_slli_epi32(inc1, 3);
  } else {
    gains0 = gains1 = gains2 = gains3 = _mm256_broadcastsi128_si256(_mm_set_epi64x(g16(gr), g16(gl)));
    inc8 = _mm256_setzero_si256();
  }

  for (Sum(*const end)[2] = dst + 8 * static_cast<size_t>(passes); dst != end; dst += 8) {
    __m256i pairs;
    if constexpr (kPairs == Pairs::kShuffled) {
      const __m256i window = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + (base >> 32)))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + ((base + half_apart) >> 32))), 1);
      const __m256i carry = _mm256_cmpgt_epi32(kf_flipped, frac);
      pairs = _mm256_shuffle_epi8(window, _mm256_add_epi32(shuffle0, _mm256_and_si256(carry, carry_bytes)));
      base += pass_advance;
    } else {
      __m128i lo = _mm_cvtsi32_si128(pair_at(data, base));
      lo = _mm_insert_epi32(lo, pair_at(data, base + a), 1);
      lo = _mm_insert_epi32(lo, pair_at(data, base + 2 * a), 2);
      lo = _mm_insert_epi32(lo, pair_at(data, base + 3 * a), 3);
      base += half_apart;
      __m128i hi = _mm_cvtsi32_si128(pair_at(data, base));
      hi = _mm_insert_epi32(hi, pair_at(data, base + a), 1);
      hi = _mm_insert_epi32(hi, pair_at(data, base + 2 * a), 2);
      hi = _mm_insert_epi32(hi, pair_at(data, base + 3 * a), 3);
      base += half_apart;
      pairs = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    }

    const __m256i diff = _mm256_madd_epi16(pairs, diff_weights);
    const __m256i sum32 = _mm256_madd_epi16(pairs, sum_weights);
    const __m256i half_frac = _mm256_srai_epi32(frac, 1);  // frac / 2 - 2^30
    frac = _mm256_add_epi32(frac, frac_advance);
    const __m256i slope_even = _mm256_srli_epi64(_mm256_mul_epi32(diff, half_frac), 25);
    const __m256i slope_odd = _mm256_slli_epi64(
        _mm256_mul_epi32(_mm256_srli_epi64(diff, 32), _mm256_srli_epi64(half_frac, 32)), 7);
    const __m256i x = _mm256_slli_epi32(
        _mm256_add_epi32(_mm256_blend_epi32(slope_even, slope_odd, 0xAA), sum32), 10);

    // x of frames (0, 4), (1, 5), (2, 6), (3, 7) against the matching gains.
    const __m256i p0 = _mm256_mul_epi32(_mm256_shuffle_epi32(x, 0x00), gains0);
    const __m256i p1 = _mm256_mul_epi32(_mm256_shuffle_epi32(x, 0x55), gains1);
    const __m256i p2 = _mm256_mul_epi32(_mm256_shuffle_epi32(x, 0xAA), gains2);
    const __m256i p3 = _mm256_mul_epi32(_mm256_shuffle_epi32(x, 0xFF), gains3);
    // L0 R0 L1 R1 | L4 R4 L5 R5, and L2 R2 L3 R3 | L6 R6 L7 R7; negative values get 1 before the halving.
    const __m256i t01 = pack_high_dwords(p0, p1);
    const __m256i t23 = pack_high_dwords(p2, p3);
    const __m256i c01 = _mm256_srai_epi32(_mm256_sub_epi32(t01, _mm256_srai_epi32(t01, 31)), 1);
    const __m256i c23 = _mm256_srai_epi32(_mm256_sub_epi32(t23, _mm256_srai_epi32(t23, 31)), 1);

    accumulate(dst, _mm256_castsi256_si128(c01));
    accumulate(dst + 2, _mm256_castsi256_si128(c23));
    accumulate(dst + 4, _mm256_extracti128_si256(c01, 1));
    accumulate(dst + 6, _mm256_extracti128_si256(c23, 1));

    if constexpr (kRamp) {
      gains0 = _mm256_add_epi32(gains0, inc8);
      gains1 = _mm256_add_epi32(gains1, inc8);
      gains2 = _mm256_add_epi32(gains2, inc8);
      gains3 = _mm256_add_epi32(gains3, inc8);
    }
  }
}

template <Pairs kPairs, typename Sum>
XM_AVX2 void mix_passes(const MixRun& run, Sum (*dst)[2], uint32_t passes) {
  if (passes == 0) return;
  if (run.inc_left != 0 || run.inc_right != 0) {
    mix_passes<true, kPairs>(run, dst, passes);
  } else {
    mix_passes<false, kPairs>(run, dst, passes);
  }
}

// Passes [first, end) of the run whose windows of eight values all lie within the readable data;
// none for steps of two frames or more. A window starts at its half's base; the higher base (frame 4
// going forward, frame 3 going backward) must have eight readable values, in every pass.
struct WindowPasses {
  uint32_t first;
  uint32_t end;
};

WindowPasses window_passes(const MixRun& run, uint32_t passes) {
  const uint64_t a = run.advance;
  const bool backward = a >> 63 != 0;
  const uint64_t step = backward ? 0 - a : a;
  if (step >> 33 != 0 || run.readable < 8 || passes == 0) return {0, 0};
  const uint64_t limit = (run.readable - 7) << 32;  // positions below have eight values readable
  if (!backward) {
    const uint64_t high = run.position + 4 * step;  // moves 8 steps a pass
    if (high >= limit) return {0, 0};
    if (step == 0) return {0, passes};
    const uint64_t safe = (limit - 1 - high) / (8 * step) + 1;
    return {0, static_cast<uint32_t>(std::min<uint64_t>(safe, passes))};
  }
  const uint64_t high = run.position - 3 * step;  // moves back 8 steps a pass
  if (high < limit) return {0, passes};
  const uint64_t first = (high - limit) / (8 * step) + 1;
  return {static_cast<uint32_t>(std::min<uint64_t>(first, passes)), passes};
}

template <typename Sum>
XM_AVX2 void mix_run_avx2(const MixRun& run, Sum (*dst)[2], uint32_t frames) {
  const uint32_t passes = frames / 8;
  uint32_t done = 0;
  if (passes != 0 && gains_within(run, frames, 1 << 15)) {
    const WindowPasses w = window_passes(run, passes);
    if (w.first == 0 && w.end == passes) {  // the usual case
      mix_passes<Pairs::kShuffled>(run, dst, passes);
    } else {
      mix_passes<Pairs::kLoaded>(run, dst, w.first);
      if (w.end != w.first) {
        mix_passes<Pairs::kShuffled>(run_from(run, 8 * w.first), dst + 8 * w.first, w.end - w.first);
      }
      if (w.end != passes) {
        mix_passes<Pairs::kLoaded>(run_from(run, 8 * w.end), dst + 8 * w.end, passes - w.end);
      }
    }
    done = 8 * passes;
  }
  if (done != frames) mix_run_scalar(run_from(run, done), dst + done, frames - done);
}

#undef XM_AVX2

}  // namespace

template <typename Sum>
MixRunInto<Sum> mix_run_avx2_if_supported() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") ? &mix_run_avx2<Sum> : nullptr;
}

#else

template <typename Sum>
MixRunInto<Sum> mix_run_avx2_if_supported() {
  return nullptr;
}

#endif

template MixRunInto<int32_t> mix_run_avx2_if_supported();
template MixRunInto<int64_t> mix_run_avx2_if_supported();

}  // namespace xm
