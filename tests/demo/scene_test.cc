// Snow scene and figure animation: random draw order, reset rules, nearest-even, the wrap-safe clock.
#include "demo/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/display/backend.h"
#include "platform/display/display.h"
#include "platform/display/display_state.h"
#include "platform/display/headless/headless_display.h"

namespace demo {
namespace {

// Tests of the snow scene and the figure animation, all on a Scene built in the test itself. Snow
// tests seed the generator and run scene_init, or park the other flakes with single_flake, then
// call scene_draw once and compare fields or pixels exactly. Figure tests hand figure_advance_at
// an explicit time, so no real clock enters the result. The random generator and the display are
// state outside the Scene, so tests that use them must seed, reset or open them first.
TEST(Scene, InitDrawsItsRandomNumbersInOrder) {
  // Falling 0.4, 1.4 or 2.4 pixels a frame, turning 0.7 or 1.7 degrees.
  static const float fall_speeds[] = {0.4f, 1.4f, 2.4f};
  // random_int's maximum is inclusive: random_int(2) picks among the three fall speeds and
  // random_int(1) between the two spin speeds.
  static const float spin_speeds[] = {0.7f, 1.7f};
  Scene scene{};
  platform::random_seed(2024);
  scene_init(scene);
  // The same seed restarts the same sequence, so the loop replays what scene_init consumed. One
  // extra, missing or swapped call there shifts the values that follow.
  platform::random_seed(2024);
  for (int i = 0; i < FLAKE_COUNT; ++i) {
    // Declarators are initialised left to right, so the calls happen in the order x, y, fall,
    // angle, spin. As function arguments their order would be unspecified.
    const int x = platform::random_int(900), y = platform::random_int(400), fall = platform::random_int(2),
              angle = platform::random_int(360), spin = platform::random_int(1);
    ASSERT_EQ(scene.x[i], x - 60) << i;
    ASSERT_EQ(scene.y[i], static_cast<float>(y) - 60.0f) << i;
    ASSERT_EQ(scene.fall_speed[i], fall_speeds[fall]) << i;
    ASSERT_EQ(scene.angle[i], static_cast<float>(angle)) << i;
    ASSERT_EQ(scene.spin_speed[i], spin_speeds[spin]) << i;
  }
}

TEST(Scene, NearestRoundsHalvesToEven) {
  static const struct {
    float value;
    int32_t expected;
  } cases[] = {{0.5f, 0},   {1.5f, 2},     {2.5f, 2},     {-0.5f, 0},    {-1.5f, -2}, {-60.0f, -60},
               {399.5f, 400}, {400.4f, 400}, {100.5f, 100}, {101.5f, 102}, {362.49f, 362}, {-59.6f, -60}};
  // Ties tell the rounding modes apart: 2.5 gives 2, where adding a half and flooring gives 3.
  // -59.6 gives -60, where truncation gives -59.
  for (const auto& c : cases) EXPECT_EQ(nearest(c.value), c.expected) << c.value;
}

// Moves every flake but one far off screen, so that one can be followed alone.
Scene single_flake(float y, float fall, float angle, float spin) {
  Scene scene{};
  for (int i = 0; i < FLAKE_COUNT; ++i) {
    // 840 lies right of the 800-pixel window, so these flakes touch no pixel a test reads. Flake 0
    // is overwritten below.
    scene.x[i] = 840;
    scene.y[i] = -60.0f;
    scene.fall_speed[i] = 0.4f;
    scene.spin_speed[i] = 0.7f;
  }
  scene.x[0] = 100;
  scene.y[0] = y;
  scene.fall_speed[0] = fall;
  scene.angle[0] = angle;
  scene.spin_speed[0] = spin;
  return scene;
}

TEST(Scene, ResetsOnlyStrictlyBeyondTheLimits) {
  static const struct {
    const char* name;
    float y, fall, angle, spin;
    float y_after, angle_after;
  } cases[] = {
      {"y lands exactly on 400", 399.0f, 1.0f, 0.0f, 0.7f, 400.0f, 0.7f},
      {"y passes 400", 399.0f, 1.4f, 0.0f, 0.7f, -60.0f, 0.7f},
      {"angle lands exactly on 360", 0.0f, 0.4f, 359.0f, 1.0f, 0.4f, 360.0f},
      {"angle passes 360 and restarts at -60", 0.0f, 0.4f, 359.5f, 0.7f, 0.4f, -60.0f},
  };
  for (const auto& c : cases) {
    Scene scene = single_flake(c.y, c.fall, c.angle, c.spin);
    // One draw is one step: 399 + 1 stays at 400, while 399 + 1.4 is past it and restarts at -60.
    // Likewise 359 + 1 stays at 360, but 359.5 + 0.7 restarts.
    scene_draw(scene);
    EXPECT_EQ(scene.y[0], c.y_after) << c.name;
    EXPECT_EQ(scene.angle[0], c.angle_after) << c.name;
  }
}

TEST(Scene, FlakeIsDrawnWhereItWasBeforeItsStepAtTheNearestEvenRow) {
  // A white 64 x 64 texture, every texel drawn, through the headless display.
  platform::headless::reset();
  platform::select_display_backend(platform::headless_display());
  ASSERT_EQ(platform::platform_init(), 1);
  platform::display_init();
  platform::rotated_sprite_init();
  ASSERT_EQ(platform::window_open(0, 0, 0, 800, 600, "t", platform::WINDOW_CENTRED), 1);
  ASSERT_EQ(platform::window_surface_open(platform::window_handle(0), 0, 0, 800, 600, 0, 0, 0), 1);
  // A row is 64 * 3 = 192 bytes, already a multiple of 4, so it needs no padding. The file is 54 +
  // 12288 = 12342 bytes, 0x3036, which is the size in the header.
  std::vector<uint8_t> bmp(54 + 64 * 64 * 3, 0xFF);
  const uint8_t header[] = {'B', 'M', 0x36, 0x30, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                            64,  0,   0,    0,    64, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0};
  std::copy(std::begin(header), std::end(header), bmp.begin());
  ASSERT_EQ(platform::sprite_load(1, bmp.data(), platform::LOAD_AS_TEXTURE), 1);
  ASSERT_EQ(platform::rotated_sprite_create(1, 1), 1);

  static const struct {
    float y;
    int drawn_row;
  } cases[] = {{100.5f, 100}, {101.5f, 102}, {100.4f, 100}, {-59.5f, -60}};
  for (const auto& c : cases) {
    // The fall of 2.4 exposes a wrong order: stepping before drawing would put the flake from
    // 100.5 at row 103 instead of 100.
    Scene scene = single_flake(c.y, 2.4f, 0.0f, 0.7f);
    platform::Surface screen = platform::back_buffer();
    // Clears the previous case's flake, which would otherwise be blended over. The fill and the
    // indexing below take rows to be 800 pixels apart, without padding.
    std::fill(screen.pixels, screen.pixels + 800 * 600, 0u);
    scene_draw(scene);
    screen = platform::back_buffer();  // the frame as drawn so far
    const uint32_t flake = 28u << 16 | 28u << 8 | 28u;  // white at 28/255 over black
    // A flake at row -60 shows just its last four rows, 0 to 3, so the top probe is clamped to the
    // window.
    const int top = std::max(c.drawn_row, 0), bottom = c.drawn_row + 63;
    EXPECT_EQ(screen.pixels[top * 800 + 100], flake) << c.y;
    EXPECT_EQ(screen.pixels[bottom * 800 + 163], flake) << c.y;
    EXPECT_EQ(screen.pixels[(bottom + 1) * 800 + 100], 0u) << c.y;
    if (c.drawn_row > 0) {
      EXPECT_EQ(screen.pixels[(c.drawn_row - 1) * 800 + 100], 0u) << c.y;
    }
    EXPECT_EQ(scene.y[0], c.y + 2.4f) << "moved after drawing";
  }
  platform::platform_shutdown();
}

TEST(FigureAdvance, SignedDifferenceAcrossTheClockWrap) {
  static const struct {
    const char* name;
    uint32_t figure_time, now;
    int32_t frame_before, frame_after;
    uint32_t time_after;
  } cases[] = {
      {"just short of a step", 1000, 1239, 3, 3, 1000},
      {"exactly one step", 1000, 1240, 3, 4, 1240},
      {"across the wrap", 0xFFFFFF00u, 0x00000030u, 5, 6, 0xFFFFFFF0u},
      {"short of a step across the wrap", 0xFFFFFFF0u, 0x000000DEu, 5, 5, 0xFFFFFFF0u},
      {"clock behind the step start", 5000, 4000, 2, 2, 5000},
      {"last frame wraps to the first", 0, 300, 7, 0, 240},
  };
  // Across the wrap, 0x30 - 0xFFFFFF00 is 0x130, or 304, in 32 bits: one step of 240 is due. A
  // clock 1000 behind must count as -1000, not as a huge unsigned lead. The time moves by 240
  // rather than to now, which keeps the remainder for the next step.
  for (const auto& c : cases) {
    Scene scene{};
    scene.figure_time = c.figure_time;
    scene.figure_frame = c.frame_before;
    figure_advance_at(scene, c.now);
    EXPECT_EQ(scene.figure_frame, c.frame_after) << c.name;
    EXPECT_EQ(scene.figure_time, c.time_after) << c.name;
  }
}

TEST(FigureAdvance, CatchesUpOneFramePerPassAfterAStall) {
  Scene scene{};
  scene.figure_time = 0xFFFFF000u;
  const uint32_t now = 0xFFFFF000u + 5 * 240 + 10;  // five steps overdue, across the wrap
  // The figure is 1210 behind. Passes 1 to 5 take 240 each and leave 10, so passes 6 to 8 must
  // change nothing.
  for (int pass = 1; pass <= 8; ++pass) {
    figure_advance_at(scene, now);
    EXPECT_EQ(scene.figure_frame, std::min(pass, 5)) << pass;
  }
  EXPECT_EQ(scene.figure_time, 0xFFFFF000u + 5 * 240);
}

}  // namespace
}  // namespace demo
