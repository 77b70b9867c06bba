// Software renderer: clipped opaque and keyed blits, rotation against independent references, the blend.
#include "platform/display/render/renderer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace platform {
namespace {

// The drawing tests paint small pictures into in-memory canvases and compare each pixel with a
// result reached another way: index arithmetic, a double-precision mapping, or a second draw that
// must agree. Canvases start filled with SENTINEL, a value numbered_texels never yields, so a
// pixel still holding it was left untouched; that is how clipping and key transparency show up.
// The remaining tests check the helpers behind the draws, namely the blend, the angle reduction
// and the bounds of non-key texels.
constexpr uint32_t SENTINEL = 0x00ABCDEF;
constexpr uint32_t KEY = 0x00000000;

// The surface points into the canvas's own vector, so a copied Canvas would still draw into the
// original's pixels. Its pitch equals its width, which is why at() may step rows by width.
struct Canvas {
  std::vector<uint32_t> pixels;
  Surface surface;
  Canvas(int width, int height) : pixels(static_cast<size_t>(width) * height, SENTINEL) {
    surface = {pixels.data(), width, height, width};
  }
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * surface.width + x]; }
};

// Distinct texels; every fifth one is the key colour.
std::vector<uint32_t> numbered_texels(int width, int height) {
  std::vector<uint32_t> texels(static_cast<size_t>(width) * height);
  // Indices 3, 8, 13 and so on become the key. Index 0 does not, which the quarter-turn test
  // relies on when it looks for texels[0]. The step 0x010203 changes all three colour channels
  // between neighbouring indices.
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = i % 5 == 3 ? KEY : 0x00100000u + static_cast<uint32_t>(i) * 0x010203u;
  return texels;
}

TEST(Blit, OpaqueAndKeyedAreClippedAtEveryEdge) {
  // With a 5 by 4 picture on a 16 by 12 canvas, x -2 loses two columns on the left and x 13 loses
  // two on the right. The positions -5, 16, 12 and -4 only touch an edge and draw nothing. The
  // INT_MIN and INT_MAX rows test the clipping arithmetic itself: INT_MAX - 1 plus the height 4
  // does not fit in an int.
  static const struct {
    int x, y;
  } cases[] = {{3, 3},  {-2, 4},  {13, 5},  {6, -2},  {7, 10},  {-3, -3}, {14, 10},
               {-5, 0}, {16, 0},  {0, 12},  {0, -4},  {INT_MIN, 0}, {0, INT_MAX - 1}};
  const int w = 5, h = 4;
  std::vector<uint32_t> texels = numbered_texels(w, h);
  Image image{texels.data(), w, h};
  for (bool keyed : {false, true}) {
    for (const auto& c : cases) {
      Canvas canvas(16, 12);
      if (keyed)
        draw_keyed(canvas.surface, image, KEY, c.x, c.y);
      else
        draw_opaque(canvas.surface, image, c.x, c.y);
      for (int py = 0; py < 12; ++py) {
        for (int px = 0; px < 16; ++px) {
          // Widened before subtracting, because px - INT_MIN would overflow an int.
          int64_t ix = int64_t{px} - c.x, iy = int64_t{py} - c.y;
          uint32_t expected = SENTINEL;
          if (ix >= 0 && ix < w && iy >= 0 && iy < h) {
            uint32_t texel = texels[iy * w + ix];
            // An opaque draw copies key-coloured texels like any others; only the keyed one skips
            // them.
            expected = keyed && texel == KEY ? SENTINEL : texel;
          }
          ASSERT_EQ(canvas.at(px, py), expected) << "keyed " << keyed << " at " << c.x << "," << c.y
                                                 << " pixel " << px << "," << py;
        }
      }
    }
  }
}

TEST(Blend, MatchesRoundedWeightedAverageInEveryChannel) {
  for (uint32_t opacity : {0u, 1u, 28u, 127u, 128u, 254u, 255u}) {
    for (uint32_t s = 0; s < 256; ++s) {
      for (uint32_t d = 0; d < 256; ++d) {
        // The channels get different pairs (s over d, 255 - s over d, s over 255 - d), so a carry
        // or a mix-up between channels changes the result.
        uint32_t src = s << 16 | (255 - s) << 8 | s, dst = d << 16 | d << 8 | (255 - d);
        uint32_t out = blend_pixel(src, dst, opacity);
        // Adding half the divisor rounds the weighted sum over 255 to the nearest integer;
        // doubling both sides keeps that half whole. With a 1 and b 0, opacity 127 gives (254 +
        // 255) / 510 = 0 and opacity 128 gives (256 + 255) / 510 = 1.
        auto expect = [&](uint32_t a, uint32_t b) { return (2 * (a * opacity + b * (255 - opacity)) + 255) / 510; };
        ASSERT_EQ(out, expect(s, d) << 16 | expect(255 - s, d) << 8 | expect(s, 255 - d))
            << "opacity " << opacity << " src " << s << " dst " << d;
      }
    }
  }
}

TEST(Rotation, AngleIsReducedWithItsSignKept) {
  // Whole turns are dropped towards zero: -420 is one negative turn and -60, so -60 stays and is
  // not turned into 300.
  static const struct {
    int degrees, reduced;
  } cases[] = {{-60, -60}, {362, 2}, {360, 0}, {-420, -60}, {719, 359}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(reduce_angle(c.degrees), c.reduced) << c.degrees;
}

// Turns a square picture by whole quarter turns with index arithmetic alone.
uint32_t quarter_turn_texel(const std::vector<uint32_t>& texels, int n, int quarter, int i, int j) {
  // Here i and j are the column and row in the drawn picture, and each case looks up the texel
  // that lands there. With n 7 and quarter 1, i 6 and j 0 give (7 - 1 - 6) * 7 + 0 = 0, so the
  // first texel appears at the top right.
  switch (quarter) {
    case 0: return texels[j * n + i];
    case 1: return texels[(n - 1 - i) * n + j];          // clockwise: the left column becomes the top row
    case 2: return texels[(n - 1 - j) * n + (n - 1 - i)];
    default: return texels[i * n + (n - 1 - j)];
  }
}

TEST(Rotation, QuarterTurnsMatchIndexArithmeticAndTurnClockwise) {
  const int n = 7;
  std::vector<uint32_t> texels = numbered_texels(n, n);
  Image image{texels.data(), n, n};
  // The picture is square, so a quarter turn covers the same 7 by 7 box. The angles -90 and 450 go
  // in unreduced and must act as quarters 3 and 1. The last two rows hang over the top-left and
  // bottom-right corners of the canvas.
  static const struct {
    int degrees, quarter, x, y;
  } cases[] = {{0, 0, 5, 6},    {90, 1, 5, 6},   {180, 2, 5, 6},  {270, 3, 5, 6},
               {-90, 3, 5, 6},  {450, 1, 5, 6},  {90, 1, -3, -2}, {270, 3, 16, 13}};
  for (const auto& c : cases) {
    Canvas canvas(20, 18);
    draw_rotated(canvas.surface, image, KEY, c.x, c.y, rotation_for_degrees(c.degrees), 255);
    for (int py = 0; py < 18; ++py) {
      for (int px = 0; px < 20; ++px) {
        int i = px - c.x, j = py - c.y;
        uint32_t expected = SENTINEL;
        if (i >= 0 && i < n && j >= 0 && j < n) {
          uint32_t texel = quarter_turn_texel(texels, n, c.quarter, i, j);
          if (texel != KEY) expected = texel;
        }
        ASSERT_EQ(canvas.at(px, py), expected) << c.degrees << " degrees at " << c.x << "," << c.y
                                               << " pixel " << px << "," << py;
      }
    }
  }
  // The top-left texel ends at the top-right after a clockwise quarter turn.
  Canvas canvas(20, 18);
  draw_rotated(canvas.surface, image, KEY, 5, 6, rotation_for_degrees(90), 255);
  EXPECT_EQ(canvas.at(5 + n - 1, 6), texels[0]);
}

// Any angle: every pixel centre mapped back into the picture in double precision. Pixels whose
// texel coordinate lies within a hair of a texel edge are not judged: there the fixed-point sine may
// round either way.
TEST(Rotation, AnyAngleMatchesDoublePrecisionReference) {
  static const struct {
    int degrees, width, height, x, y, opacity;
  } cases[] = {{37, 9, 6, 10, 9, 255}, {-60, 8, 8, 11, 10, 255}, {300, 8, 8, 11, 10, 255},
               {2, 10, 7, 9, 9, 255},  {201, 11, 5, -4, 12, 255}, {133, 12, 12, 20, -5, 28},
               {314, 16, 16, 6, 6, 200}};
  for (const auto& c : cases) {
    std::vector<uint32_t> texels = numbered_texels(c.width, c.height);
    Image image{texels.data(), c.width, c.height};
    Canvas canvas(28, 24);
    draw_rotated(canvas.surface, image, KEY, c.x, c.y, rotation_for_degrees(c.degrees), c.opacity);
    const double theta = c.degrees * M_PI / 180.0, cs = std::cos(theta), sn = std::sin(theta);
    int judged = 0, covered = 0;
    for (int py = 0; py < 24; ++py) {
      for (int px = 0; px < 28; ++px) {
        double dx = px + 0.5 - (c.x + c.width / 2.0), dy = py + 0.5 - (c.y + c.height / 2.0);
        // The inverse rotation: the offset from the picture's centre is turned back by theta, then
        // measured from the picture's corner. At 90 degrees in a 7 by 7 picture, the offset (3,
        // -3) at the top right gives u = -3 + 3.5 = 0.5 and v = -3 + 3.5 = 0.5, the first texel.
        // This matches a clockwise turn with y pointing down.
        double u = cs * dx + sn * dy + c.width / 2.0, v = -sn * dx + cs * dy + c.height / 2.0;
        auto near_edge = [](double t) { return std::fabs(t - std::round(t)) < 1e-3; };
        if (near_edge(u) || near_edge(v)) continue;
        ++judged;
        uint32_t expected = SENTINEL;
        if (u >= 0 && u < c.width && v >= 0 && v < c.height) {
          ++covered;
          // The casts truncate, which equals rounding down only because u and v are known to be
          // non-negative here.
          uint32_t texel = texels[static_cast<int>(v) * c.width + static_cast<int>(u)];
          if (texel != KEY) expected = c.opacity == 255 ? texel : blend_pixel(texel, SENTINEL, c.opacity);
        }
        ASSERT_EQ(canvas.at(px, py), expected) << c.degrees << " degrees, pixel " << px << "," << py;
      }
    }
    // More than 604 of the 672 pixels must be judged, so that skipping pixels near texel edges
    // cannot hollow out the test.
    EXPECT_GT(judged, 28 * 24 * 9 / 10) << c.degrees;
    EXPECT_GT(covered, 0) << c.degrees;
  }
}

TEST(Rotation, ReducedAnglesDrawTheSameAsTheirEquivalents) {
  static const struct {
    int degrees, same_as;
  } cases[] = {{-60, 300}, {362, 2}, {-300, 60}, {720, 0}};
  std::vector<uint32_t> texels = numbered_texels(64, 64);
  Image image{texels.data(), 64, 64};
  for (const auto& c : cases) {
    // A 64 by 64 picture at 18, 18 is centred on the canvas, and its diagonal of about 91 fits
    // within 100, so no angle is clipped.
    Canvas a(100, 100), b(100, 100);
    draw_rotated(a.surface, image, KEY, 18, 18, rotation_for_degrees(reduce_angle(c.degrees)), 28);
    draw_rotated(b.surface, image, KEY, 18, 18, rotation_for_degrees(c.same_as), 28);
    EXPECT_EQ(a.pixels, b.pixels) << c.degrees;
  }
}

// The bounds of non-key texels only save work: the picture drawn is the same.
TEST(Rotation, NonKeyBoundsDrawExactlyTheSame) {
  const int n = 20;
  std::vector<uint32_t> texels(n * n, KEY);
  for (int y = 4; y < 15; ++y)
    for (int x = 6; x < 17; ++x) texels[y * n + x] = (x + y) % 3 == 0 ? KEY : 0x00102030u * static_cast<uint32_t>(x + y);
  Image image{texels.data(), n, n};
  const TexelBounds bounds = non_key_bounds(image, KEY);
  // The bounds are half-open: non-key texels occupy columns 6 to 16 and rows 4 to 14, so x1 is 17
  // and y1 is 15.
  EXPECT_EQ(bounds.x0, 6);
  EXPECT_EQ(bounds.y0, 4);
  EXPECT_EQ(bounds.x1, 17);
  EXPECT_EQ(bounds.y1, 15);
  for (int opacity : {28, 200, 255}) {
    for (int degrees : {0, 17, 90, 135, -60, 299}) {
      Canvas plain(40, 40), aided(40, 40);
      // Both canvases start with the same varied background, so a blend over the wrong pixel is
      // unlikely to go unnoticed.
      for (size_t i = 0; i < plain.pixels.size(); ++i) plain.pixels[i] = aided.pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
      draw_rotated(plain.surface, image, KEY, 9, 11, rotation_for_degrees(degrees), opacity);
      draw_rotated(aided.surface, image, KEY, 9, 11, rotation_for_degrees(degrees), opacity, &bounds);
      EXPECT_EQ(plain.pixels, aided.pixels) << opacity << " opacity, " << degrees << " degrees";
    }
  }
  std::vector<uint32_t> all_key(16, KEY);
  const TexelBounds none = non_key_bounds(Image{all_key.data(), 4, 4}, KEY);
  // A picture made only of the key colour must yield an empty range; which coordinates it uses is
  // left open.
  EXPECT_GE(none.x0, none.x1);
}

TEST(Rotation, OpacityZeroDrawsNothingAndAboveFullIsFull) {
  std::vector<uint32_t> texels = numbered_texels(6, 6);
  Image image{texels.data(), 6, 6};
  Canvas none(12, 12), full(12, 12), over(12, 12);
  draw_rotated(none.surface, image, KEY, 3, 3, rotation_for_degrees(45), 0);
  draw_rotated(full.surface, image, KEY, 3, 3, rotation_for_degrees(45), 255);
  // An opacity above 255 has to be limited before blending, or the background's weight 255 -
  // opacity would drop below zero.
  draw_rotated(over.surface, image, KEY, 3, 3, rotation_for_degrees(45), 1000);
  EXPECT_EQ(none.pixels, Canvas(12, 12).pixels);
  EXPECT_EQ(over.pixels, full.pixels);
}

// Rows further apart than the width (a locked texture or a window surface): each kind of draw paints the
// same pixels as into packed rows and leaves the gap after each row alone.
TEST(Blit, RowsWithAPitchBeyondTheWidth) {
  std::vector<uint32_t> texels = numbered_texels(24, 20);
  Image image{texels.data(), 24, 20};
  // The pitch leaves a gap of 7 pixels after each row of 30. Both surfaces receive identical
  // draws, and their positions also cross the canvas edges, so clipping is tested against width
  // and not pitch.
  const int width = 30, height = 26, pitch = 37;
  for (int kind = 0; kind < 4; ++kind) {
    Canvas packed(width, height);
    std::vector<uint32_t> padded(static_cast<size_t>(pitch) * height, SENTINEL);
    const Surface wide{padded.data(), width, height, pitch};
    for (const Surface& target : {packed.surface, wide}) {
      switch (kind) {
        case 0: draw_opaque(target, image, 12, -3); break;
        case 1: draw_keyed(target, image, KEY, -4, 9); break;
        case 2: draw_rotated(target, image, KEY, 14, 12, rotation_for_degrees(37), 255); break;
        default: draw_rotated(target, image, KEY, -6, 3, rotation_for_degrees(-120), 28); break;
      }
    }
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < pitch; ++x) {
        const uint32_t expected = x < width ? packed.at(x, y) : SENTINEL;
        ASSERT_EQ(padded[static_cast<size_t>(y) * pitch + x], expected) << "kind " << kind << " at " << x << "," << y;
      }
    }
  }
}

TEST(Rotation, FarOutsideDrawsNothing) {
  std::vector<uint32_t> texels = numbered_texels(64, 64);
  Image image{texels.data(), 64, 64};
  Canvas canvas(32, 32);
  // At -200 the picture's centre is at -168 and its corners reach about 45 further, well short of
  // the canvas. The quarter-range values check that such large offsets do not wrap around into
  // view.
  for (int x : {-200, 300, INT_MAX / 4, INT_MIN / 4})
    draw_rotated(canvas.surface, image, KEY, x, x, rotation_for_degrees(33), 255);
  EXPECT_EQ(canvas.pixels, Canvas(32, 32).pixels);
}

}  // namespace
}  // namespace platform
