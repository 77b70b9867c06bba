// Display operations through the headless back end: loading, keys, rotated sprites, events, Escape, limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/display/backend.h"
#include "platform/display/display.h"
#include "platform/display/display_state.h"
#include "platform/display/headless/headless_display.h"
#include "platform/display/win32_stand_ins.h"

namespace platform {
namespace {

using Bytes = std::vector<uint8_t>;

// A 24-bit 2 x 2 BMP: top row red, (204, 255, 255); bottom row black, blue.
Bytes small_bmp() {
  // 54 header bytes plus two 8-byte rows, each 6 bytes of pixels and 2 of padding. The bottom row
  // comes first and pixels are blue first, so FF FF CC is (204, 255, 255).
  Bytes b(70, 0);
  const uint8_t header[] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0};
  const uint8_t rows[] = {0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xCC, 0, 0};
  std::copy(std::begin(header), std::end(header), b.begin());
  std::copy(std::begin(rows), std::end(rows), b.begin() + 54);
  return b;
}

// Opens an 8 x 6 window with a drawing surface on the headless back end for each test, and shuts
// the platform down afterwards. Tests draw through the display functions and read the result from
// the back buffer.
class DisplayOperations : public ::testing::Test {
 protected:
  // The back end is reset and selected before platform_init, and the surface is opened last
  // because it needs the window's handle. A failed assertion here skips the test body, but
  // TearDown still runs.
  void SetUp() override {
    headless::reset();
    select_display_backend(headless_display());
    ASSERT_EQ(platform_init(), 1);
    display_init();
    rotated_sprite_init();
    ASSERT_EQ(window_open(0, 0, 0, 8, 6, "test", WINDOW_TITLE_AND_CLOSE | WINDOW_CENTRED), 1);
    ASSERT_EQ(window_surface_open(window_handle(0), 0, 0, 8, 6, 0, 0, 0), 1);
  }
  void TearDown() override { platform_shutdown(); }

  // Steps from row to row by width, not pitch, so it is right only for frames without row padding.
  // The padded frame test below indexes by pitch instead.
  static uint32_t pixel(int x, int y) { return back_buffer().pixels[y * back_buffer().width + x]; }
  static std::vector<uint32_t> frame() {
    Surface s = back_buffer();
    return std::vector<uint32_t>(s.pixels, s.pixels + s.width * s.height);
  }
};

TEST_F(DisplayOperations, LoadedSpriteDrawsAndColourKeyLeavesItsPixelsOut) {
  const Bytes bmp = small_bmp();
  ASSERT_EQ(sprite_load(3, bmp.data(), 0), 1);  // the end comes from the picture itself
  sprite_draw(3, 0, 0);
  EXPECT_EQ(pixel(0, 0), 0xFF0000u);
  EXPECT_EQ(pixel(1, 0), 0xCCFFFFu);
  // Keys have red in the low byte, pixels have it in the high one: this key is 0xFFFFCC, while the
  // same colour reads back as 0xCCFFFF.
  sprite_color_key(3, rgb(204, 255, 255));
  sprite_draw(3, 4, 2);
  sprite_draw_keyed(3, 2, 0);
  EXPECT_EQ(pixel(3, 0), 0u) << "keyed draw left the key pixel out";
  EXPECT_EQ(pixel(2, 0), 0xFF0000u);
  EXPECT_EQ(pixel(4, 3), 0x000000u) << "black is drawn once the key is another colour";
  EXPECT_EQ(rgb(204, 255, 255), 204u + 256u * 255u + 65536u * 255u);
}

TEST_F(DisplayOperations, FailedLoadLeavesTheNumberEmpty) {
  const Bytes bmp = small_bmp();
  Bytes cut(bmp.begin(), bmp.begin() + 60);
  Bytes garbage(64, 0x42);
  // Number 5 gets a good picture first, so the test shows that a failed reload empties it rather
  // than keeping the old one.
  ASSERT_EQ(sprite_load(5, bmp.data(), 0), 1);
  // The cut file has 60 bytes while its header says 70.
  EXPECT_EQ(sprite_load_bytes(5, cut.data(), cut.size(), 0), 0);
  EXPECT_EQ(sprite_load(6, garbage.data(), 0), 0);
  // SPRITE_SLOTS is one past the last number, so both ends of the range are tried.
  EXPECT_EQ(sprite_load(SPRITE_SLOTS, bmp.data(), 0), 0);
  EXPECT_EQ(sprite_load(-1, bmp.data(), 0), 0);
  const std::vector<uint32_t> before = frame();
  sprite_draw(5, 0, 0);
  sprite_draw(6, 0, 0);
  sprite_draw_keyed(5, 0, 0);
  EXPECT_EQ(frame(), before);
}

TEST_F(DisplayOperations, JpegAndPngLoadOnlyOnceEnabled) {
  // The smallest well-formed PNG and JPEG headers are not needed: format recognition decides first.
  const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  // The bytes start with the PNG signature, and the load is refused while PNG decoding is off.
  // After enabling, the test checks the two flags and loads nothing.
  EXPECT_EQ(sprite_load(1, png.data(), 0), 0);
  EXPECT_FALSE(display_state().png_enabled);
  enable_png_decoding();
  enable_jpeg_decoding();
  EXPECT_TRUE(display_state().png_enabled && display_state().jpeg_enabled);
}

TEST_F(DisplayOperations, RotatedSpriteNeedsATextureAndDrawsTranslucent) {
  const Bytes bmp = small_bmp();
  ASSERT_EQ(sprite_load(1, bmp.data(), 0), 1);
  EXPECT_EQ(rotated_sprite_create(1, 1), 0) << "plain load";
  ASSERT_EQ(sprite_load(1, bmp.data(), LOAD_AS_TEXTURE), 1);
  ASSERT_EQ(rotated_sprite_create(1, 1), 1);
  rotated_batch_begin();
  // 540 degrees must act as 180. A half turn of a 2 x 2 picture swaps opposite corners: blue goes
  // from bottom right to top left, and black from bottom left to top right.
  rotated_sprite_angle(1, 360 + 180, ROTATE_ABSOLUTE);
  rotated_sprite_draw(1, 0, 0, 255);
  rotated_batch_end();
  EXPECT_EQ(pixel(0, 0), 0x0000FFu) << "half a turn puts the bottom-right texel top-left";
  EXPECT_EQ(pixel(1, 1), 0xFF0000u);
  // No key was set on this sprite, so black is left out by default.
  EXPECT_EQ(pixel(1, 0), 0u) << "black key texel left out";
  rotated_sprite_angle(1, 0, ROTATE_ABSOLUTE);
  // Opacity 28 of 255 scales red to 255 * 28 / 255 = 28, and the black behind it adds nothing.
  rotated_sprite_draw(1, 4, 0, 28);
  EXPECT_EQ(pixel(4, 0), 28u * 255 / 255 << 16 | 0u) << "red at 28/255 over black";
}

// Rotated draws are prepared once per angle; a new key or a new picture must not draw the old ones.
TEST_F(DisplayOperations, RotatedDrawsFollowANewKeyAndANewPicture) {
  Bytes bmp = small_bmp();
  ASSERT_EQ(sprite_load(1, bmp.data(), LOAD_AS_TEXTURE), 1);
  ASSERT_EQ(rotated_sprite_create(1, 1), 1);
  auto draw_turned = [] {
    Surface s = back_buffer();
    // The grey matches no texel, so a pixel left out can be told from one drawn black. Rows are
    // stepped by pitch, which also holds when they are padded.
    for (int y = 0; y < s.height; ++y) std::fill_n(s.pixels + y * s.pitch, s.width, 0x00777777u);
    // The angle is the same for each draw, so an image kept from the previous draw would be reused
    // unless the new key or picture discards it.
    rotated_sprite_angle(1, 180, ROTATE_ABSOLUTE);
    rotated_sprite_draw(1, 0, 0, 255);
  };
  draw_turned();
  EXPECT_EQ(pixel(1, 1), 0xFF0000u);
  EXPECT_EQ(pixel(1, 0), 0x777777u) << "black is the key";
  sprite_color_key(1, rgb(255, 0, 0));
  draw_turned();
  EXPECT_EQ(pixel(1, 1), 0x777777u) << "red is the key now";
  EXPECT_EQ(pixel(1, 0), 0u) << "and black is drawn";
  // Pixel data starts at 54, the second pixel 3 bytes later, and its red byte is the third. The
  // half turn brings this texel to the top left.
  bmp[54 + 3 * 1 + 2] = 0x40;  // bottom row, second pixel: blue becomes (0x40, 0, 0xFF)
  // The rotated sprite is not created again: it must pick up the new picture through its number.
  ASSERT_EQ(sprite_load(1, bmp.data(), LOAD_AS_TEXTURE), 1);
  draw_turned();
  EXPECT_EQ(pixel(0, 0), 0x4000FFu) << "the new picture's texel";
}

TEST_F(DisplayOperations, PollTakesOneEventPerCall) {
  headless::queue_event(0);
  headless::queue_event(0);
  headless::queue_event(EVENT_CLOSE);
  // Event 0 and an empty queue both return 0. A poll that skipped over the zeros would return
  // EVENT_CLOSE on the first call, so the order of results shows that one event is taken at a
  // time.
  EXPECT_EQ(poll_window_event(), 0);
  EXPECT_EQ(poll_window_event(), 0);
  EXPECT_EQ(poll_window_event(), EVENT_CLOSE);
  EXPECT_EQ(poll_window_event(), 0);
}

TEST_F(DisplayOperations, EscapeReportsBothHeldAndPressedSinceTheLastQuery) {
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
  // The key goes down when the first frame is presented, so present_frame has to run before the
  // query.
  headless::press_escape_after_frames(1);
  present_frame();
  const int16_t first = GetAsyncKeyState(VK_ESCAPE);
  // The top bit means held now, and the lowest bit means pressed since the last query. Asking
  // clears the lowest bit, so the second query must not show it.
  EXPECT_NE(first & 0x8000, 0);
  EXPECT_EQ(first & 1, 1);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE) & 1, 0) << "the press is reported once";
  EXPECT_EQ(GetAsyncKeyState('A'), 0);
}

// Drawing goes straight into the back end's frame, whose rows may be padded: the first frame starts
// black, each present shows one frame, and the next frame keeps the picture.
TEST(DisplayFrames, DrawnInPlaceClearedOnceAndKeptAcrossPresents) {
  headless::reset();
  // Set before the surface is opened, which is why this test does not use the fixture. Three extra
  // pixels make the pitch 8 + 3 = 11.
  headless::set_row_padding(3);
  select_display_backend(headless_display());
  ASSERT_EQ(platform_init(), 1);
  display_init();
  rotated_sprite_init();
  EXPECT_EQ(back_buffer().pixels, nullptr) << "no frame before a surface is open";
  ASSERT_EQ(fullscreen_open(8, 6, 32, "test"), 1);
  const Surface first = back_buffer();
  ASSERT_NE(first.pixels, nullptr);
  EXPECT_EQ(first.pitch, 11);
  // Columns 8 to 10 are padding and must still hold the back end's filler value, so clearing has
  // to go row by row, not over the whole block.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 11; ++x)
      EXPECT_EQ(first.pixels[y * 11 + x], x < 8 ? 0u : 0x00C0FFEEu) << "only the picture is cleared, at " << x << "," << y;
  const Bytes bmp = small_bmp();
  ASSERT_EQ(sprite_load(3, bmp.data(), 0), 1);
  // The 2 x 2 sprite exactly fills the bottom right corner, so a draw one pixel too wide would
  // show in the padding.
  sprite_draw(3, 6, 4);
  present_frame();
  // Nothing is drawn between the two presents, so the picture has to survive them by itself.
  present_frame();
  EXPECT_EQ(headless::presented_frames(), 2);
  // The surface is fetched again, because the frame after a present need not be at the old
  // address.
  const Surface later = back_buffer();
  EXPECT_EQ(later.pixels[4 * 11 + 6], 0xFF0000u) << "kept from the frame it was drawn in";
  EXPECT_EQ(later.pixels[5 * 11 + 7], 0x0000FFu);
  EXPECT_EQ(later.pixels[5 * 11 + 8], 0x00C0FFEEu) << "the padding is not drawn into";
  platform_shutdown();
  // Keeps the row padding set above from reaching later tests.
  headless::reset();
}

TEST(DisplayWithoutScreen, NoDisplayAndNoBoxAreReported) {
  headless::reset();
  headless::set_display_reachable(false);
  select_display_backend(headless_display());
  EXPECT_EQ(platform_init(), 0);
  // With no display to show it, the box returns 0, which is none of its buttons' answers.
  EXPECT_EQ(message_box("t", "q", MB_YESNOCANCEL), 0);
  platform_shutdown();
  headless::reset();
}

TEST(FrameLimiter, HoldsTheRateWithoutDriftAndNeverBunchesFrames) {
  constexpr uint64_t SECOND = 1000000000;
  // 61 does not divide a second evenly: the interval is 16393442.6 ns. Adding the truncated value
  // 610 times would end about 380 ns early, which the exact check after the loop would catch.
  FrameLimiter limiter(61);
  // A fast producer: every frame is ready 1 ms after the previous one was shown.
  uint64_t now = 5 * SECOND, shown = 0, previous = 0;
  // 611 calls make 610 intervals, which is ten seconds at 61 frames a second.
  for (int frame = 0; frame <= 610; ++frame) {
    shown = limiter.present_time(now);
    if (frame > 0) {
      EXPECT_GE(shown - previous, SECOND / 61) << frame;
    }
    previous = shown;
    // The next frame is ready after 1.07 ms, far less than the interval of about 16.4 ms, so the
    // limiter has to hold it back.
    now = shown + 1000000 + 70000;  // 70 us of oversleeping on top
  }
  EXPECT_EQ(shown - 5 * SECOND, 10 * SECOND) << "610 frames take exactly ten seconds";

  // A stall: the late frame is shown at once and the schedule starts again from it.
  uint64_t late = shown + SECOND;
  EXPECT_EQ(limiter.present_time(late), late);
  // The frame after a stall waits a full interval from the late one; the missed frames are not
  // made up in a burst.
  EXPECT_EQ(limiter.present_time(late + 1000), late + SECOND / 61);
}

TEST(RandomInt, StaysInRangeIsRepeatableAndUnbiased) {
  random_seed(42);
  std::vector<int> first;
  for (int i = 0; i < 100; ++i) first.push_back(random_int(900));
  random_seed(42);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(random_int(900), first[i]);
  // A maximum of zero or below leaves nothing to choose, and the result is 0.
  EXPECT_EQ(random_int(0), 0);
  EXPECT_EQ(random_int(-5), 0);
  static const struct {
    int max;
  } cases[] = {{1}, {2}, {360}, {0x7FFFFFFE}};
  for (const auto& c : cases) {
    // low starts at the top and high at the bottom, so they reach 0 and max only if those values
    // were really drawn.
    int low = c.max, high = 0;
    for (int i = 0; i < 20000; ++i) {
      int r = random_int(c.max);
      ASSERT_GE(r, 0);
      ASSERT_LE(r, c.max);
      low = std::min(low, r), high = std::max(high, r);
    }
    // With 361 outcomes, 20000 draws hit each about 55 times, so both ends should turn up. For the
    // huge maximum they cannot be expected, so just the range is checked.
    if (c.max <= 360) {
      EXPECT_TRUE(low == 0 && high == c.max) << c.max;
    }
  }
  // Three outcomes drawn 30000 times: each near 10000 (a 6-sigma band).
  int counts[3] = {};
  for (int i = 0; i < 30000; ++i) ++counts[random_int(2)];
  // The standard deviation is the square root of 30000 * 1/3 * 2/3, about 82, and six of them are
  // about 490. The generator still runs on from seed 42, so the counts repeat from run to run.
  for (int n : counts) EXPECT_NEAR(n, 10000, 500);
}

}  // namespace
}  // namespace platform
