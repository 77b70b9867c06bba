// The software renderer: clipping, the integer blend and the fixed-point rotated blit.
#include "platform/display/render/renderer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {
namespace {

// Columns [first, last) of a row of `width` pixels that an image `length` pixels wide drawn at `x` covers.
struct Span {
  int64_t first;
  int64_t last;
};

Span clip_span(int64_t x, int64_t length, int64_t width) {
  return {std::max<int64_t>(x, 0), std::min<int64_t>(x + length, width)};
}

int64_t floor_div(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

int64_t ceil_div(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  return (a % b != 0 && a > 0) ? q + 1 : q;
}

// Steps k with 0 <= base + step * k < limit, intersected into [*first, *last].
void keep_inside(int64_t base, int64_t step, int64_t limit, int64_t* first, int64_t* last) {
  if (step == 0) {
    if (base < 0 || base >= limit) *last = *first - 1;
    return;
  }
  if (step > 0) {
    *first = std::max(*first, ceil_div(-base, step));
    *last = std::min(*last, floor_div(limit - 1 - base, step));
  } else {
    *first = std::max(*first, ceil_div(base - (limit - 1), -step));
    *last = std::min(*last, floor_div(base, -step));
  }
}

// One row of a rotated draw: the texel coordinates of its first pixel and their steps, 15.17 fixed point.
struct RotatedSpan {
  int64_t u, v, du, dv;
  int count;
};

template <typename Int>
void draw_span_opaque(const RotatedSpan& span, const Image& image, uint32_t key, uint32_t* to) {
  Int u = static_cast<Int>(span.u), v = static_cast<Int>(span.v);
  const Int du = static_cast<Int>(span.du), dv = static_cast<Int>(span.dv), width = image.width;
  for (int i = 0; i < span.count; ++i, u += du, v += dv) {
    const uint32_t texel = image.pixels[(v >> 17) * width + (u >> 17)];
    if (texel != key) to[i] = texel;
  }
}

template <typename Int>
void draw_span_blended(const RotatedSpan& span, const Image& image, uint32_t key, uint32_t alpha, uint32_t* to) {
  Int u = static_cast<Int>(span.u), v = static_cast<Int>(span.v);
  const Int du = static_cast<Int>(span.du), dv = static_cast<Int>(span.dv), width = image.width;
  for (int i = 0; i < span.count; ++i, u += du, v += dv) {
    const uint32_t texel = image.pixels[(v >> 17) * width + (u >> 17)];
    if (texel != key) to[i] = blend_pixel(texel, to[i], alpha);
  }
}

#if defined(__SSE2__)
// blend_pixel on four pixels at a time in 16-bit lanes, the same arithmetic; key texels keep the pixel
// that was there. The texels are fetched one by one (no gather before AVX2).
template <typename Int>
void draw_span_blended_sse2(const RotatedSpan& span, const Image& image, uint32_t key, uint32_t alpha,
                            uint32_t* to) {
  Int u = static_cast<Int>(span.u), v = static_cast<Int>(span.v);
  const Int du = static_cast<Int>(span.du), dv = static_cast<Int>(span.dv), width = image.width;
  const uint32_t* texels = image.pixels;
  const __m128i zero = _mm_setzero_si128(), keys = _mm_set1_epi32(static_cast<int>(key));
  const __m128i opacity = _mm_set1_epi16(static_cast<short>(alpha));
  const __m128i inverse = _mm_set1_epi16(static_cast<short>(255 - alpha));
  const __m128i half = _mm_set1_epi16(128);
  auto blend_two = [&](__m128i src, __m128i dst) {  // two pixels in 16-bit lanes
    __m128i t = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(src, opacity), _mm_mullo_epi16(dst, inverse)), half);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  };
  int i = 0;
  for (; i + 4 <= span.count; i += 4) {
    uint32_t fetched[4];
    for (int k = 0; k < 4; ++k, u += du, v += dv) fetched[k] = texels[(v >> 17) * width + (u >> 17)];
    const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fetched));
    const __m128i keyed = _mm_cmpeq_epi32(src, keys);
    if (_mm_movemask_epi8(keyed) == 0xFFFF) continue;  // all four are key texels
    const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
    const __m128i low = blend_two(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero));
    const __m128i high = blend_two(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero));
    const __m128i blended = _mm_and_si128(_mm_packus_epi16(low, high), _mm_set1_epi32(0xFFFFFF));
    const __m128i out = _mm_or_si128(_mm_and_si128(keyed, dst), _mm_andnot_si128(keyed, blended));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), out);
  }
  for (; i < span.count; ++i, u += du, v += dv) {
    const uint32_t texel = texels[(v >> 17) * width + (u >> 17)];
    if (texel != key) to[i] = blend_pixel(texel, to[i], alpha);
  }
}
#endif

template <typename Int>
void draw_span(const RotatedSpan& span, const Image& image, uint32_t key, uint32_t alpha, uint32_t* to) {
  if (alpha == 255) {
    draw_span_opaque<Int>(span, image, key, to);
  } else {
#if defined(__SSE2__)
    draw_span_blended_sse2<Int>(span, image, key, alpha, to);
#else
    draw_span_blended<Int>(span, image, key, alpha, to);
#endif
  }
}

}  // namespace

int reduce_angle(int degrees) { return degrees % 360; }

Rotation rotation_for_degrees(int degrees) {
  // Worked out once for 0..359, so that -60 and 300 give identical fixed-point values and a frame of
  // many turned sprites costs no trigonometry.
  static const std::array<Rotation, 360> table = [] {
    std::array<Rotation, 360> rotations;
    for (int normal = 0; normal < 360; ++normal) {
      const double radians = normal * (3.14159265358979323846 / 180.0);
      rotations[normal].cos_fp = static_cast<int32_t>(std::lround(std::cos(radians) * FIXED_ONE));
      rotations[normal].sin_fp = static_cast<int32_t>(std::lround(std::sin(radians) * FIXED_ONE));
    }
    return rotations;
  }();
  int normal = reduce_angle(degrees);
  if (normal < 0) normal += 360;
  return table[static_cast<size_t>(normal)];
}

TexelBounds non_key_bounds(const Image& image, uint32_t key) {
  TexelBounds b{image.width, image.height, 0, 0};
  for (int y = 0; y < image.height; ++y) {
    const uint32_t* row = image.pixels + static_cast<size_t>(y) * image.width;
    for (int x = 0; x < image.width; ++x) {
      if (row[x] == key) continue;
      b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x + 1);
      b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y + 1);
    }
  }
  if (b.x0 >= b.x1) b = TexelBounds{};  // nothing but key texels
  return b;
}

void draw_opaque(const Surface& target, const Image& image, int x, int y) {
  Span cols = clip_span(x, image.width, target.width);
  Span rows = clip_span(y, image.height, target.height);
  if (cols.first >= cols.last || rows.first >= rows.last) return;
  size_t bytes = static_cast<size_t>(cols.last - cols.first) * sizeof(uint32_t);
  for (int64_t row = rows.first; row < rows.last; ++row) {
    const uint32_t* from = image.pixels + (row - y) * image.width + (cols.first - x);
    std::memcpy(target.pixels + row * target.pitch + cols.first, from, bytes);
  }
}

void draw_keyed(const Surface& target, const Image& image, uint32_t key, int x, int y) {
  Span cols = clip_span(x, image.width, target.width);
  Span rows = clip_span(y, image.height, target.height);
  if (cols.first >= cols.last || rows.first >= rows.last) return;
  int64_t count = cols.last - cols.first;
  for (int64_t row = rows.first; row < rows.last; ++row) {
    const uint32_t* from = image.pixels + (row - y) * image.width + (cols.first - x);
    uint32_t* to = target.pixels + row * target.pitch + cols.first;
    // A select on both values, so the compiler can vectorise the row.
    for (int64_t i = 0; i < count; ++i) to[i] = from[i] == key ? to[i] : from[i];
  }
}

void draw_rotated(const Surface& target, const Image& image, uint32_t key, int x, int y, Rotation rotation,
                  int opacity, const TexelBounds* bounds) {
  if (opacity <= 0 || image.width <= 0 || image.height <= 0) return;
  const TexelBounds all{0, 0, image.width, image.height};
  const TexelBounds& visit = bounds != nullptr ? *bounds : all;
  if (visit.x0 >= visit.x1 || visit.y0 >= visit.y1) return;
  uint32_t alpha = static_cast<uint32_t>(std::min(opacity, 255));
  const int64_t w = image.width, h = image.height;
  const int64_t c = rotation.cos_fp, s = rotation.sin_fp;

  // Pixel (px, py) samples texel (u >> 17, v >> 17) with, in doubled (half-pixel) units about the centre,
  //   dx2 = 2 px + 1 - (2 x + w),  dy2 = 2 py + 1 - (2 y + h),
  //   u = c dx2 + s dy2 + w * 65536,  v = -s dx2 + c dy2 + h * 65536,
  // and is covered when 0 <= u < w << 17 and 0 <= v < h << 17. Only texels inside `visit` can be drawn.
  const int64_t u_low = int64_t{visit.x0} << 17, u_limit = int64_t{visit.x1} << 17;
  const int64_t v_low = int64_t{visit.y0} << 17, v_limit = int64_t{visit.y1} << 17;
  const int64_t centre_x2 = 2 * static_cast<int64_t>(x) + w;
  const int64_t centre_y2 = 2 * static_cast<int64_t>(y) + h;

  // Rows the turned quad can reach: half its bounding box plus a pixel of margin.
  const int64_t reach_y = ((std::abs(s) * w + std::abs(c) * h) >> 17) + 2;
  int64_t row_first = std::max<int64_t>(floor_div(centre_y2, 2) - reach_y, 0);
  int64_t row_last = std::min<int64_t>(floor_div(centre_y2, 2) + reach_y, target.height - 1);
  if (row_first > row_last || target.width <= 0) return;
  // Inside a span u and v stay below w << 17 and h << 17, so ordinary pictures step in 32 bits.
  const bool fits_32_bits = u_limit <= INT32_MAX && v_limit <= INT32_MAX && std::abs(2 * c) <= INT32_MAX / 2;

  const int64_t du = 2 * c, dv = -2 * s;  // per step of px
  for (int64_t py = row_first; py <= row_last; ++py) {
    const int64_t dy2 = 2 * py + 1 - centre_y2;
    const int64_t dx2_at_0 = 1 - centre_x2;  // px = 0
    const int64_t u0 = c * dx2_at_0 + s * dy2 + (w << 16);
    const int64_t v0 = -s * dx2_at_0 + c * dy2 + (h << 16);
    int64_t first = 0, last = target.width - 1;
    keep_inside(u0 - u_low, du, u_limit - u_low, &first, &last);
    keep_inside(v0 - v_low, dv, v_limit - v_low, &first, &last);
    if (first > last) continue;
    RotatedSpan span{u0 + du * first, v0 + dv * first, du, dv, static_cast<int>(last - first + 1)};
    uint32_t* to = target.pixels + py * target.pitch + first;
    if (fits_32_bits)
      draw_span<int32_t>(span, image, key, alpha, to);
    else
      draw_span<int64_t>(span, image, key, alpha, to);
  }
}

}  // namespace platform
