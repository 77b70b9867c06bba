// The software renderer: clipping, the integer blend and the fixed-point rotated blit.
#include "platform/display/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

}  // namespace

int reduce_angle(int degrees) { return degrees % 360; }

Rotation rotation_for_degrees(int degrees) {
  // Trigonometry on 0..359 so that -60 and 300 give identical fixed-point values.
  int normal = reduce_angle(degrees);
  if (normal < 0) normal += 360;
  double radians = normal * (3.14159265358979323846 / 180.0);
  Rotation r;
  r.cos_fp = static_cast<int32_t>(std::lround(std::cos(radians) * FIXED_ONE));
  r.sin_fp = static_cast<int32_t>(std::lround(std::sin(radians) * FIXED_ONE));
  return r;
}

uint32_t blend_pixel(uint32_t src, uint32_t dst, uint32_t opacity) {
  uint32_t inverse = 255 - opacity;
  // Red and blue share one multiply in separate 16-bit lanes; (t + (t >> 8)) >> 8 with t = x + 128
  // equals round(x / 255) for every x up to 255 * 255.
  uint32_t rb = (src & 0xFF00FFu) * opacity + (dst & 0xFF00FFu) * inverse + 0x800080u;
  rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  uint32_t g = (src & 0xFF00u) * opacity + (dst & 0xFF00u) * inverse + 0x8000u;
  g = ((g + ((g >> 8) & 0xFF00u)) >> 8) & 0xFF00u;
  return rb | g;
}

void draw_opaque(const Surface& target, const Image& image, int x, int y) {
  Span cols = clip_span(x, image.width, target.width);
  Span rows = clip_span(y, image.height, target.height);
  if (cols.first >= cols.last || rows.first >= rows.last) return;
  size_t bytes = static_cast<size_t>(cols.last - cols.first) * sizeof(uint32_t);
  for (int64_t row = rows.first; row < rows.last; ++row) {
    const uint32_t* from = image.pixels + (row - y) * image.width + (cols.first - x);
    std::memcpy(target.pixels + row * target.width + cols.first, from, bytes);
  }
}

void draw_keyed(const Surface& target, const Image& image, uint32_t key, int x, int y) {
  Span cols = clip_span(x, image.width, target.width);
  Span rows = clip_span(y, image.height, target.height);
  if (cols.first >= cols.last || rows.first >= rows.last) return;
  int64_t count = cols.last - cols.first;
  for (int64_t row = rows.first; row < rows.last; ++row) {
    const uint32_t* from = image.pixels + (row - y) * image.width + (cols.first - x);
    uint32_t* to = target.pixels + row * target.width + cols.first;
    // A select on both values, so the compiler can vectorise the row.
    for (int64_t i = 0; i < count; ++i) to[i] = from[i] == key ? to[i] : from[i];
  }
}

void draw_rotated(const Surface& target, const Image& image, uint32_t key, int x, int y, Rotation rotation,
                  int opacity) {
  if (opacity <= 0 || image.width <= 0 || image.height <= 0) return;
  uint32_t alpha = static_cast<uint32_t>(std::min(opacity, 255));
  const int64_t w = image.width, h = image.height;
  const int64_t c = rotation.cos_fp, s = rotation.sin_fp;

  // Pixel (px, py) samples texel (u >> 17, v >> 17) with, in doubled (half-pixel) units about the centre,
  //   dx2 = 2 px + 1 - (2 x + w),  dy2 = 2 py + 1 - (2 y + h),
  //   u = c dx2 + s dy2 + w * 65536,  v = -s dx2 + c dy2 + h * 65536,
  // and is covered when 0 <= u < w << 17 and 0 <= v < h << 17.
  const int64_t u_limit = w << 17, v_limit = h << 17;
  const int64_t centre_x2 = 2 * static_cast<int64_t>(x) + w;
  const int64_t centre_y2 = 2 * static_cast<int64_t>(y) + h;

  // Rows the turned quad can reach: half its bounding box plus a pixel of margin.
  const int64_t reach_y = ((std::abs(s) * w + std::abs(c) * h) >> 17) + 2;
  int64_t row_first = std::max<int64_t>(floor_div(centre_y2, 2) - reach_y, 0);
  int64_t row_last = std::min<int64_t>(floor_div(centre_y2, 2) + reach_y, target.height - 1);
  if (row_first > row_last || target.width <= 0) return;

  const int64_t du = 2 * c, dv = -2 * s;  // per step of px
  for (int64_t py = row_first; py <= row_last; ++py) {
    const int64_t dy2 = 2 * py + 1 - centre_y2;
    const int64_t dx2_at_0 = 1 - centre_x2;  // px = 0
    const int64_t u0 = c * dx2_at_0 + s * dy2 + (w << 16);
    const int64_t v0 = -s * dx2_at_0 + c * dy2 + (h << 16);
    int64_t first = 0, last = target.width - 1;
    keep_inside(u0, du, u_limit, &first, &last);
    keep_inside(v0, dv, v_limit, &first, &last);
    if (first > last) continue;

    int64_t u = u0 + du * first, v = v0 + dv * first;
    uint32_t* to = target.pixels + py * target.width;
    for (int64_t px = first; px <= last; ++px, u += du, v += dv) {
      uint32_t texel = image.pixels[(v >> 17) * w + (u >> 17)];
      if (texel == key) continue;
      to[px] = alpha == 255 ? texel : blend_pixel(texel, to[px], alpha);
    }
  }
}

}  // namespace platform
