// Rotated draws by prepared rows and by spans against a plain per-pixel reference; the span blends against blend_pixel.
#include "platform/display/render/prerotated.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/display/render/renderer.h"
#include "platform/display/render/span_blend.h"

namespace platform {
namespace {

constexpr uint32_t KEY = 0x000000;

// Every pixel of the target on its own: the texel its centre maps to with the renderer's fixed-point
// formula, drawn unless it is the key. No spans, no row limits, no clipping arithmetic.
void reference_rotated(const Surface& t, const Image& image, uint32_t key, int x, int y, Rotation r, int opacity) {
  if (opacity <= 0) return;
  const uint32_t alpha = static_cast<uint32_t>(std::min(opacity, 255));
  const int64_t w = image.width, h = image.height, c = r.cos_fp, s = r.sin_fp;
  for (int64_t py = 0; py < t.height; ++py) {
    for (int64_t px = 0; px < t.width; ++px) {
      const int64_t dx2 = 2 * px + 1 - (2 * int64_t{x} + w), dy2 = 2 * py + 1 - (2 * int64_t{y} + h);
      const int64_t u = c * dx2 + s * dy2 + w * 65536, v = -s * dx2 + c * dy2 + h * 65536;
      if (u < 0 || u >= w << 17 || v < 0 || v >= h << 17) continue;
      const uint32_t texel = image.pixels[(v >> 17) * w + (u >> 17)];
      uint32_t& to = t.pixels[py * t.pitch + px];
      if (texel != key) to = alpha == 255 ? texel : blend_pixel(texel, to, alpha);
    }
  }
}

// Many random pictures (with key texels, key rows and key columns), angles, positions reaching past
// every edge, opacities and row pitches: draw_rotated, with and without the non-key bounds, and the
// prepared draw all paint exactly the reference's pixels.
TEST(PreparedRotation, RandomDrawsMatchThePerPixelReference) {
  std::mt19937 random(20261215);
  auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int round = 0; round < 1500; ++round) {
    const int w = between(1, 40), h = between(1, 40);
    std::vector<uint32_t> texels(static_cast<size_t>(w) * h);
    const int key_row = between(-1, h - 1), key_col = between(-1, w - 1);
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i)
        texels[j * w + i] = j == key_row || i == key_col || between(0, 3) == 0 ? KEY : random() & 0xFFFFFF;
    const Image image{texels.data(), w, h};
    const int width = between(1, 60), height = between(1, 50), pitch = width + between(0, 5);
    const int x = between(-w - 4, width + 4), y = between(-h - 4, height + 4);
    const int degrees = between(-400, 400);
    const int opacity = round % 7 == 0 ? 255 : round % 11 == 0 ? between(256, 999) : between(0, 255);
    const Rotation rotation = rotation_for_degrees(reduce_angle(degrees));
    const TexelBounds bounds = non_key_bounds(image, KEY);

    std::vector<uint32_t> start(static_cast<size_t>(pitch) * height);
    for (uint32_t& p : start) p = random() & 0xFFFFFF;
    std::vector<uint32_t> expected = start, spans = start, bounded = start, prepared_px = start;
    auto surface = [&](std::vector<uint32_t>& pixels) { return Surface{pixels.data(), width, height, pitch}; };
    reference_rotated(surface(expected), image, KEY, x, y, rotation, opacity);
    draw_rotated(surface(spans), image, KEY, x, y, rotation, opacity);
    draw_rotated(surface(bounded), image, KEY, x, y, rotation, opacity, &bounds);
    Prerotated prepared;
    ASSERT_TRUE(prerotate(image, KEY, rotation, round % 2 ? &bounds : nullptr, &prepared));
    draw_prerotated(surface(prepared_px), prepared, x, y, opacity);
    const std::string where = "round " + std::to_string(round) + ": " + std::to_string(w) + "x" + std::to_string(h) +
                              " at " + std::to_string(x) + "," + std::to_string(y) + ", " + std::to_string(degrees) +
                              " degrees, opacity " + std::to_string(opacity);
    ASSERT_EQ(spans, expected) << where;
    ASSERT_EQ(bounded, expected) << where;
    ASSERT_EQ(prepared_px, expected) << where;
  }
}

TEST(PreparedRotation, RowsHoldOnlyWhatShowsAndOddTexelsAreRefused) {
  // A 6 x 6 picture whose only non-key texels form a 2 x 1 bar: unturned it is one row of two.
  std::vector<uint32_t> texels(36, KEY);
  texels[3 * 6 + 2] = 0x123456;
  texels[3 * 6 + 3] = 0x654321;
  Prerotated prepared;
  ASSERT_TRUE(prerotate(Image{texels.data(), 6, 6}, KEY, rotation_for_degrees(0), nullptr, &prepared));
  ASSERT_EQ(prepared.rows.size(), 1u);
  EXPECT_EQ(prepared.top, 3);
  EXPECT_EQ(prepared.rows[0].first, 2);
  EXPECT_EQ(prepared.rows[0].count, 8) << "padded to a group of eight";
  EXPECT_EQ(prepared.texels, (std::vector<uint32_t>{0x123456, 0x654321, LEFT_OUT, LEFT_OUT, LEFT_OUT, LEFT_OUT,
                                                    LEFT_OUT, LEFT_OUT}));

  texels[0] = 0x01000000;  // not 0x00RRGGBB: it would read as a left-out texel
  EXPECT_FALSE(prerotate(Image{texels.data(), 6, 6}, KEY, rotation_for_degrees(0), nullptr, &prepared));
  EXPECT_TRUE(prepared.rows.empty());
  EXPECT_TRUE(prerotate(Image{texels.data(), 6, 6}, 0x01000000, rotation_for_degrees(0), nullptr, &prepared))
      << "as the key it is never drawn";
}

// Each blend this processor offers equals blend_pixel and leaves the marked texels' pixels alone, for
// every length up to a few vector widths and every kind of opacity.
TEST(SpanBlend, EveryVersionEqualsTheScalarBlend) {
  std::vector<SpanBlendFn> versions = {&span_blend_portable};
  if (SpanBlendFn f = span_blend_sse2_if_supported()) versions.push_back(f);
  if (SpanBlendFn f = span_blend_avx2_if_supported()) versions.push_back(f);
  EXPECT_EQ(span_blend_best(), versions.back());
  std::mt19937 random(7);
  for (uint32_t alpha : {1u, 28u, 127u, 128u, 254u, 255u}) {
    for (int count = 0; count <= 37; ++count) {
      std::vector<uint32_t> from(static_cast<size_t>(count)), start(static_cast<size_t>(count) + 1);
      for (uint32_t& t : from) t = random() % 3 == 0 ? LEFT_OUT : random() & 0xFFFFFF;
      for (uint32_t& p : start) p = random() & 0xFFFFFF;
      std::vector<uint32_t> expected = start;
      for (int i = 0; i < count; ++i)
        if (from[i] != LEFT_OUT) expected[i] = alpha == 255 ? from[i] : blend_pixel(from[i], start[i], alpha);
      for (size_t v = 0; v < versions.size(); ++v) {
        std::vector<uint32_t> to = start;
        versions[v](from.data(), to.data(), count, alpha);
        ASSERT_EQ(to, expected) << "version " << v << ", alpha " << alpha << ", count " << count;
      }
    }
  }
}

}  // namespace
}  // namespace platform
