// Blending a row of prepared texels: the portable loop, SSE2 and AVX2 (chosen at run time) and the choice.
#include "platform/display/render/span_blend.h"

#include "platform/display/render/renderer.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define XMAS_HAVE_X86_SPAN_BLEND 1
#endif

namespace platform {

// The reference for the vector versions, which must match it bit for bit; the SSE2 loop also hands
// it the last pixels of a row. A count of zero or less draws nothing.
void span_blend_portable(const uint32_t* from, uint32_t* to, int count, uint32_t alpha) {
  for (int i = 0; i < count; ++i) {
    const uint32_t texel = from[i];
    // Compares the whole value, while the vector loops look only at the top bit. The two agree
    // because a prepared texel is either LEFT_OUT or has a zero top byte.
    if (texel == LEFT_OUT) continue;
    to[i] = alpha == 255 ? texel : blend_pixel(texel, to[i], alpha);
  }
}

#ifdef XMAS_HAVE_X86_SPAN_BLEND
namespace {

// blend_pixel's arithmetic in 16-bit lanes: t = src * a + dst * (255 - a) + 128, (t + (t >> 8)) >> 8 per
// channel. The marked texels' top byte is all ones, so an arithmetic shift by 31 gives the keep mask.
__attribute__((target("sse2"))) void span_blend_sse2(const uint32_t* from, uint32_t* to, int count,
                                                       uint32_t alpha) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i opacity = _mm_set1_epi16(static_cast<short>(alpha));
  const __m128i inverse = _mm_set1_epi16(static_cast<short>(255 - alpha));
  // blend_pixel returns a zero top byte, so the blended lanes are masked with colour to drop
  // whatever the destination's top byte contributed.
  const __m128i half = _mm_set1_epi16(128), colour = _mm_set1_epi32(0xFFFFFF);
  // No lane overflows: t is at most 255 * 255 + 128 = 65153, and adding t >> 8 gives 65407. Lanes
  // can pass 32767, so the shifts must be logical. With src 200, dst 100 and alpha 128, t = 25600
  // + 12700 + 128 = 38428, and (38428 + 150) >> 8 = 150.
  auto blend_two = [&](__m128i src, __m128i dst) {
    const __m128i t = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(src, opacity), _mm_mullo_epi16(dst, inverse)), half);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  };
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
    const __m128i keep = _mm_srai_epi32(src, 31);
    __m128i drawn = src;
    if (alpha != 255) {
      // Interleaving with zero widens each byte to a 16-bit lane, two pixels per half. Results
      // never exceed 255, so the saturating pack below changes no value.
      const __m128i low = blend_two(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero));
      const __m128i high = blend_two(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero));
      drawn = _mm_and_si128(_mm_packus_epi16(low, high), colour);
    }
    // All four pixels are written; a left-out one gets back the value just read from it.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                     _mm_or_si128(_mm_and_si128(keep, dst), _mm_andnot_si128(keep, drawn)));
  }
  // The 0 to 3 pixels left over: a count of 11 takes two groups of four and leaves 3 here.
  span_blend_portable(from + i, to + i, count - i, alpha);
}

// The sum of blend_two on sixteen lanes, four pixels a call. It needs the avx2 target itself to
// use these intrinsics.
__attribute__((target("avx2"))) inline __m256i blend_four(__m256i src, __m256i dst, __m256i opacity,
                                                           __m256i inverse, __m256i half) {
  const __m256i t =
      _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(src, opacity), _mm256_mullo_epi16(dst, inverse)), half);
  return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

__attribute__((target("avx2"))) void spans_blend_avx2(const BlendSpan* spans, int span_count, uint32_t alpha) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i opacity = _mm256_set1_epi16(static_cast<short>(alpha));
  const __m256i inverse = _mm256_set1_epi16(static_cast<short>(255 - alpha));
  const __m256i half = _mm256_set1_epi16(128), colour = _mm256_set1_epi32(0xFFFFFF);
  for (int s = 0; s < span_count; ++s) {
    const uint32_t* from = spans[s].from;
    uint32_t* to = spans[s].to;
    const int count = spans[s].count;
    int i = 0;
    // A row of 21 pixels takes two groups of eight here; of the 5 left, SSE2 blends four and the
    // portable loop one.
    for (; i + 8 <= count; i += 8) {
      const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
      const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + i));
      __m256i drawn = src;
      if (alpha != 255) {
        // Unpacking and packing work within each 128-bit half, so the pixel order comes back unchanged.
        const __m256i low = blend_four(_mm256_unpacklo_epi8(src, zero), _mm256_unpacklo_epi8(dst, zero), opacity,
                                       inverse, half);
        const __m256i high = blend_four(_mm256_unpackhi_epi8(src, zero), _mm256_unpackhi_epi8(dst, zero), opacity,
                                        inverse, half);
        drawn = _mm256_and_si256(_mm256_packus_epi16(low, high), colour);
      }
      // The byte blend picks by the top bit of each mask byte, so the sign is first spread over
      // the whole pixel; src itself would protect only the top byte.
      const __m256i keep = _mm256_srai_epi32(src, 31);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_blendv_epi8(drawn, dst, keep));
    }
    // Masked stores cost more than this tail on some processors; prepared rows have none unless clipped.
    if (i < count) span_blend_sse2(from + i, to + i, count - i, alpha);
  }
}

__attribute__((target("avx2"))) void span_blend_avx2(const uint32_t* from, uint32_t* to, int count,
                                                       uint32_t alpha) {
  const BlendSpan span{from, to, count};
  spans_blend_avx2(&span, 1, alpha);
}

void spans_blend_sse2(const BlendSpan* spans, int span_count, uint32_t alpha) {
  for (int s = 0; s < span_count; ++s) span_blend_sse2(spans[s].from, spans[s].to, spans[s].count, alpha);
}

}  // namespace

// The check is made at run time, since the function is compiled in whatever the processor; calling
// it without the instructions would fault.
SpanBlendFn span_blend_sse2_if_supported() {
  return __builtin_cpu_supports("sse2") ? &span_blend_sse2 : nullptr;
}
SpanBlendFn span_blend_avx2_if_supported() {
  return __builtin_cpu_supports("avx2") ? &span_blend_avx2 : nullptr;
}

#else

SpanBlendFn span_blend_sse2_if_supported() { return nullptr; }
SpanBlendFn span_blend_avx2_if_supported() { return nullptr; }

#endif

namespace {

// Stands outside the processor condition because spans_blend_best falls back to it in every build.
void spans_blend_portable(const BlendSpan* spans, int span_count, uint32_t alpha) {
  for (int s = 0; s < span_count; ++s) span_blend_portable(spans[s].from, spans[s].to, spans[s].count, alpha);
}

}  // namespace

SpanBlendFn span_blend_best() {
  // A static local is initialised once, even with several threads calling, so later calls only
  // return the stored pointer.
  static const SpanBlendFn best = [] {
    if (SpanBlendFn avx2 = span_blend_avx2_if_supported()) return avx2;
    if (SpanBlendFn sse2 = span_blend_sse2_if_supported()) return sse2;
    return &span_blend_portable;
  }();
  return best;
}

SpansBlendFn spans_blend_best() {
  static const SpansBlendFn best = [] {
#ifdef XMAS_HAVE_X86_SPAN_BLEND
    // The one-row pointer serves only as the processor test here, which keeps both choosers on the
    // same instruction set.
    if (span_blend_avx2_if_supported() != nullptr) return &spans_blend_avx2;
    if (span_blend_sse2_if_supported() != nullptr) return &spans_blend_sse2;
#endif
    return &spans_blend_portable;
  }();
  return best;
}

}  // namespace platform
