// The run loop in AVX-512: sixteen frames per pass, the same sums as the
// scalar loop bit for bit. It takes the runs that step by less than two frames
// (nearly all), whose sixteen frames of a pass read from one window of 32
// sample values; the others go to the AVX2 loop.
#include "player/voice/mix_run.h"
#include "player/voice/mix_run_scalar.h"

#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define XM_HAVE_AVX512_RUN 1
#endif

// GCC 12's AVX-512 intrinsics start their unmasked results from an undefined
// register, which it then takes for a read of an uninitialized value.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace xm {

#ifdef XM_HAVE_AVX512_RUN

namespace {

#define XM_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vbmi")))

constexpr uint32_t PASS_FRAMES = 16;
constexpr uint64_t WINDOW_VALUES = 32;  // one 64-byte load

inline int32_t low_dword(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// Frame k of a pass in dword lane k. The pass's lowest position is its base
// (frame 0, or frame 15 going backward); frame k lies off_k = (k - base
// frame) * step past it: its fraction is frac(base) + frac(off_k) and it
// lies whole(off_k) + carry values past the base's. One byte permutation
// picks every frame's (s0, s1) out of the window at the base. Fractions are
// kept with their top bit flipped, so that a signed compare finds the carries
// and an arithmetic shift gives frac / 2 - 2^30; the -2^30 comes back as
// 32 * (s1 - s0), which the weights absorb.
//
// x is taken times 2^10 and the gains times 2^16, so each 64-bit product
// holds x * gain / 64 in its high half (the caller keeps gains within +-2^15).
//
// A last pass of fewer than sixteen frames computes all sixteen and adds
// only its own; the caller has checked its window too.
template <bool kRamp, typename Sum>
XM_AVX512 void mix_passes(const MixRun& run, Sum (*dst)[2], uint32_t frames) {
  const uint64_t a = run.advance;
  const int first = a >> 63 != 0 ? PASS_FRAMES - 1 : 0;
  const int16_t* const data = run.data;
  const uint64_t readable = run.readable;

  // Offsets of frames 0-7 and 8-15 from the base, (k - base frame) * step mod 2^64.
  const __m512i frame_low = _mm512_setr_epi64(0 - first, 1 - first, 2 - first, 3 - first, 4 - first, 5 - first,
                                              6 - first, 7 - first);
  const __m512i advance = _mm512_set1_epi64(static_cast<long long>(a));
  const __m512i off_low = _mm512_mullo_epi64(frame_low, advance);
  const __m512i off_high = _mm512_mullo_epi64(_mm512_add_epi64(frame_low, _mm512_set1_epi64(8)), advance);
  const __m512i kf = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi64_epi32(off_low)),
                                        _mm512_cvtepi64_epi32(off_high), 1);
  const __m512i whole = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi64_epi32(_mm512_srli_epi64(off_low, 32))),
                                           _mm512_cvtepi64_epi32(_mm512_srli_epi64(off_high, 32)), 1);
  // Bytes 2w .. 2w + 3 of the window: values w and w + 1.
  const __m512i pair_index =
      _mm512_add_epi32(_mm512_mullo_epi32(whole, _mm512_set1_epi32(0x02020202)), _mm512_set1_epi32(0x03020100));
  const __m512i kf_flipped = _mm512_xor_si512(kf, _mm512_set1_epi32(INT32_MIN));
  const __m512i carry_bytes = _mm512_set1_epi32(0x02020202);

  uint64_t base = run.position + static_cast<uint64_t>(first) * a;
  const uint64_t pass_advance = PASS_FRAMES * a;
  __m512i frac = _mm512_add_epi32(_mm512_set1_epi32(low_dword(base) ^ INT32_MIN), kf);
  const __m512i frac_advance = _mm512_set1_epi32(low_dword(pass_advance));

  // pmaddwd weights on the (s0, s1) pairs: s1 - s0, and 32 * (s0 + s1).
  const __m512i diff_weights = _mm512_set1_epi32(0x0001FFFF);
  const __m512i sum_weights = _mm512_set1_epi32(0x00200020);

  // Product j holds frames 4j .. 4j + 3, one per 128-bit lane, as (left, right) 64-bit pairs.
  const __m512i x_select[4] = {
      _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3),
      _mm512_setr_epi32(4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7),
      _mm512_setr_epi32(8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11),
      _mm512_setr_epi32(12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15)};
  // The high dwords of two products: eight frames in order, left then right.
  const __m512i high_dwords = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);

  auto g16 = [](int64_t gain) { return static_cast<long long>(static_cast<uint32_t>(gain) << 16); };
  const int64_t gl = run.gain_left, gr = run.gain_right, il = run.inc_left, ir = run.inc_right;
  __m512i gains[4];
  __m512i inc16 = _mm512_setzero_si512();
  if constexpr (kRamp) {
    for (int j = 0; j < 4; ++j) {
      const int64_t f = 4 * j;
      gains[j] = _mm512_setr_epi64(g16(gl + f * il), g16(gr + f * ir), g16(gl + (f + 1) * il),
                                   g16(gr + (f + 1) * ir), g16(gl + (f + 2) * il), g16(gr + (f + 2) * ir),
                                   g16(gl + (f + 3) * il), g16(gr + (f + 3) * ir));
    }
    inc16 = _mm512_broadcast_i32x4(_mm_set_epi64x(g16(16 * ir), g16(16 * il)));
  } else {
    gains[0] = gains[1] = gains[2] = gains[3] = _mm512_broadcast_i32x4(_mm_set_epi64x(g16(gr), g16(gl)));
  }

  for (;;) {
    // Values past the readable ones come in as 0; no frame picks them.
    const uint64_t at = base >> 32;
    const uint64_t present = readable - at;
    const __m512i window =
        _mm512_maskz_loadu_epi16(present >= WINDOW_VALUES ? ~__mmask32{0} : (__mmask32{1} << present) - 1, data + at);
    base += pass_advance;
    const __mmask16 carry = _mm512_cmpgt_epi32_mask(kf_flipped, frac);
    const __m512i pairs =
        _mm512_permutexvar_epi8(_mm512_mask_add_epi32(pair_index, carry, pair_index, carry_bytes), window);

    const __m512i diff = _mm512_madd_epi16(pairs, diff_weights);
    const __m512i sum32 = _mm512_madd_epi16(pairs, sum_weights);
    const __m512i half_frac = _mm512_srai_epi32(frac, 1);  // frac / 2 - 2^30
    frac = _mm512_add_epi32(frac, frac_advance);
    const __m512i slope_even = _mm512_srli_epi64(_mm512_mul_epi32(diff, half_frac), 25);
    const __m512i slope_odd = _mm512_slli_epi64(
        _mm512_mul_epi32(_mm512_srli_epi64(diff, 32), _mm512_srli_epi64(half_frac, 32)), 7);
    const __m512i x = _mm512_slli_epi32(
        _mm512_add_epi32(_mm512_mask_blend_epi32(0xAAAA, slope_even, slope_odd), sum32), 10);

    const __m512i p0 = _mm512_mul_epi32(_mm512_permutexvar_epi32(x_select[0], x), gains[0]);
    const __m512i p1 = _mm512_mul_epi32(_mm512_permutexvar_epi32(x_select[1], x), gains[1]);
    const __m512i p2 = _mm512_mul_epi32(_mm512_permutexvar_epi32(x_select[2], x), gains[2]);
    const __m512i p3 = _mm512_mul_epi32(_mm512_permutexvar_epi32(x_select[3], x), gains[3]);
    // Frames 0-7 and 8-15; negative values get 1 before the halving.
    const __m512i t0 = _mm512_permutex2var_epi32(p0, high_dwords, p1);
    const __m512i t1 = _mm512_permutex2var_epi32(p2, high_dwords, p3);
    const __m512i c0 = _mm512_srai_epi32(_mm512_sub_epi32(t0, _mm512_srai_epi32(t0, 31)), 1);
    const __m512i c1 = _mm512_srai_epi32(_mm512_sub_epi32(t1, _mm512_srai_epi32(t1, 31)), 1);

    __m512i* out = reinterpret_cast<__m512i*>(dst);
    if constexpr (std::is_same_v<Sum, int32_t>) {
      // Eight frames, sixteen values, per register.
      const __m512i sums[2] = {c0, c1};
      if (frames < PASS_FRAMES) {
        const uint32_t wanted = (1u << (2 * frames)) - 1;
        for (int i = 0; i < 2; ++i) {
          const auto mask = static_cast<__mmask16>(wanted >> (16 * i));
          _mm512_mask_storeu_epi32(out + i, mask,
                                   _mm512_add_epi32(_mm512_maskz_loadu_epi32(mask, out + i), sums[i]));
        }
        return;
      }
      for (int i = 0; i < 2; ++i) _mm512_storeu_si512(out + i, _mm512_add_epi32(_mm512_loadu_si512(out + i), sums[i]));
    } else {
      const __m512i sums[4] = {_mm512_cvtepi32_epi64(_mm512_castsi512_si256(c0)),
                               _mm512_cvtepi32_epi64(_mm512_extracti64x4_epi64(c0, 1)),
                               _mm512_cvtepi32_epi64(_mm512_castsi512_si256(c1)),
                               _mm512_cvtepi32_epi64(_mm512_extracti64x4_epi64(c1, 1))};
      if (frames < PASS_FRAMES) {
        // Four frames, eight values, per register; nothing past the run is read or written.
        const uint32_t wanted = (1u << (2 * frames)) - 1;
        for (int i = 0; i < 4; ++i) {
          const auto mask = static_cast<__mmask8>(wanted >> (8 * i));
          _mm512_mask_storeu_epi64(out + i, mask, _mm512_add_epi64(_mm512_maskz_loadu_epi64(mask, out + i), sums[i]));
        }
        return;
      }
      for (int i = 0; i < 4; ++i) _mm512_storeu_si512(out + i, _mm512_add_epi64(_mm512_loadu_si512(out + i), sums[i]));
    }
    frames -= PASS_FRAMES;
    if (frames == 0) return;
    dst += PASS_FRAMES;

    if constexpr (kRamp) {
      for (__m512i& g : gains) g = _mm512_add_epi32(g, inc16);
    }
  }
}

template <typename Sum>
XM_AVX512 void mix_run_avx512(const MixRun& run, Sum (*dst)[2], uint32_t frames) {
  static const MixRunInto<Sum> avx2_run = mix_run_avx2_if_supported<Sum>();  // there wherever AVX-512 is
  const uint64_t a = run.advance;
  const bool backward = a >> 63 != 0;
  const uint64_t step = backward ? 0 - a : a;
  // A pass of steps of two frames or more spans more than the window. A
  // block's runs are far shorter than the limit, which keeps the pass
  // arithmetic within 64 bits.
  if (step >> 33 != 0 || frames > (1u << 16) || !gains_within(run, frames, 1 << 15)) {
    avx2_run(run, dst, frames);
    return;
  }
  // A window starts at its pass's lowest position; going backward, that of a
  // last pass that is not full lies beyond the run, and may lie before the data.
  uint32_t windowed = frames;
  const uint64_t lowest_frame = (frames + PASS_FRAMES - 1) / PASS_FRAMES * PASS_FRAMES - 1;
  if (backward && run.position < lowest_frame * step) windowed -= frames % PASS_FRAMES;
  if (windowed == 0) {
    avx2_run(run, dst, frames);
    return;
  }
  if (run.inc_left != 0 || run.inc_right != 0) {
    mix_passes<true>(run, dst, windowed);
  } else {
    mix_passes<false>(run, dst, windowed);
  }
  if (windowed != frames) avx2_run(run_from(run, windowed), dst + windowed, frames - windowed);
}

#undef XM_AVX512

}  // namespace

template <typename Sum>
MixRunInto<Sum> mix_run_avx512_if_supported() {
  if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw") ||
      !__builtin_cpu_supports("avx512dq") || !__builtin_cpu_supports("avx512vbmi"))
    return nullptr;
  return mix_run_avx2_if_supported<Sum>() ? &mix_run_avx512<Sum> : nullptr;
}

#else

template <typename Sum>
MixRunInto<Sum> mix_run_avx512_if_supported() {
  return nullptr;
}

#endif

template MixRunInto<int32_t> mix_run_avx512_if_supported();
template MixRunInto<int64_t> mix_run_avx512_if_supported();

}  // namespace xm
