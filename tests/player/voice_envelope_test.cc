// Envelopes and fade-out, tick by tick on a built channel and instrument.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "player/voice/channel_update.h"
#include "player/voice/envelope.h"

namespace {

using xm::Channel;
using xm::EnvelopeKind;
using xm::Instrument;

// Steps envelopes and the fade-out directly, one call per tick, and compares the level after each
// call. volume_instrument describes the envelope, fresh_channel supplies the starting state and
// volume_outputs collects the levels. Tick, slope and level live in the channel, so a second
// volume_outputs call on the same channel continues where the first stopped; the sustain and
// end-of-envelope tests rely on that.
struct Point {
  uint16_t x, y;
};

// Points are stored without a bounds check, so a caller may pass at most ENVELOPE_POINTS of them.
// Fields not set here stay zero, which leaves the panning envelope off.
Instrument volume_instrument(std::initializer_list<Point> points, uint8_t type,
                             uint8_t sustain = 0, uint8_t loop_start = 0, uint8_t loop_end = 0) {
  Instrument in{};
  int i = 0;
  for (const Point& p : points) in.volume_points[i++] = {p.x, p.y};
  in.volume_point_count = static_cast<uint8_t>(points.size());
  in.volume_type = type;
  in.volume_sustain = sustain;
  in.volume_loop_start = loop_start;
  in.volume_loop_end = loop_end;
  return in;
}

// A channel as an instrument reset leaves it.
Channel fresh_channel() {
  Channel ch{};
  // Neutral values: full envelope level, centred panning and no fade yet.
  ch.vol_env_volume = 64;
  ch.pan_env_panning = 32;
  ch.fade_volume = 65536;
  return ch;
}

std::vector<int32_t> volume_outputs(Channel& ch, const Instrument& in, int ticks) {
  std::vector<int32_t> out;
  for (int t = 0; t < ticks; ++t) {
    xm::envelope_step(ch, in, EnvelopeKind::VOLUME);
    out.push_back(ch.vol_env_volume);
  }
  return out;
}

// A fall from 64 to 0 over 10 ticks, 6.4 a tick, rounded down: 57.6 gives 57 and 51.2 gives 51.
const std::vector<int32_t> kFall = {64, 57, 51, 44, 38, 32, 25, 19, 12, 6, 0};

TEST(EnvelopeTest, FallsAlongItsSegmentAndEndsOnTheLastPoint) {
  const Instrument in = volume_instrument({{0, 64}, {10, 0}}, xm::ENV_ON);
  Channel ch = fresh_channel();
  std::vector<int32_t> out = volume_outputs(ch, in, 11);
  EXPECT_EQ(out, kFall);
  // The slope is in 16.16 fixed point and cut toward zero: -64 * 65536 / 10 = -419430.4. The lost
  // fraction keeps tick 5 just above 32, so it still reads 32 and not 31.
  EXPECT_EQ(ch.vol_env_slope, -419430);
  EXPECT_NE(ch.vol_env_done, 0);
  EXPECT_EQ(volume_outputs(ch, in, 3), (std::vector<int32_t>{0, 0, 0}));
}

TEST(EnvelopeTest, HoldsOnTheSustainPointUntilKeyOff) {
  const Instrument in = volume_instrument({{0, 64}, {10, 0}}, xm::ENV_ON | xm::ENV_SUSTAIN, 0);
  Channel ch = fresh_channel();
  EXPECT_EQ(volume_outputs(ch, in, 5), (std::vector<int32_t>(5, 64)));
  ch.released = 1;
  // The fall begins with 64 again, since the held ticks did not advance the envelope.
  EXPECT_EQ(volume_outputs(ch, in, 11), kFall);
}

TEST(EnvelopeTest, LoopRepeatsItsSegmentAndNeverEnds) {
  // Reaching point 2 jumps back to point 1's tick and level before any output.
  const Instrument in = volume_instrument({{0, 0}, {4, 64}, {8, 32}}, xm::ENV_ON | xm::ENV_LOOP, 0, 1, 2);
  Channel ch = fresh_channel();
  // The slopes are +16 and -8 a tick. Tick 8 would give 32, but the jump to point 1 comes first,
  // so 40 is followed by 64 and the loop repeats after four ticks.
  const std::vector<int32_t> expected = {0, 16, 32, 48, 64, 56, 48, 40, 64, 56, 48, 40, 64, 56};
  EXPECT_EQ(volume_outputs(ch, in, 14), expected);
  EXPECT_EQ(ch.vol_env_done, 0);
}

// The channel is not released here, yet the level moves on: the jump from point 2 back to point 1
// happens before the sustain on point 2 could hold it.
TEST(EnvelopeTest, SustainOnTheLoopEndIsNotHeld) {
  const Instrument in = volume_instrument({{0, 0}, {4, 64}, {8, 32}},
                                          xm::ENV_ON | xm::ENV_LOOP | xm::ENV_SUSTAIN, 2, 1, 2);
  Channel ch = fresh_channel();
  const std::vector<int32_t> expected = {0, 16, 32, 48, 64, 56, 48, 40, 64, 56};
  EXPECT_EQ(volume_outputs(ch, in, 10), expected);
}

TEST(EnvelopeTest, OnlyTwelveStoredPointsCount) {
  // Point count, sustain and loop indices beyond the stored points are ignored:
  // the envelope runs through points 0..11 and ends on point 11.
  Instrument in{};
  for (int i = 0; i < xm::ENVELOPE_POINTS; ++i) {
    in.volume_points[i] = {static_cast<uint16_t>(i), static_cast<uint16_t>(i * 4)};
  }
  in.panning_points[0] = {12, 99};  // what a thirteenth point would read
  in.volume_point_count = 200;
  in.volume_type = xm::ENV_ON | xm::ENV_SUSTAIN | xm::ENV_LOOP;
  in.volume_sustain = 12;
  in.volume_loop_start = 14;  // a jump here would leave the stored points
  // Point 5 is stored, but with the loop start out of range the loop as a whole is dropped: the
  // level passes 20 at tick 5 without a jump.
  in.volume_loop_end = 5;
  Channel ch = fresh_channel();
  std::vector<int32_t> out = volume_outputs(ch, in, 14);
  const std::vector<int32_t> expected = {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 44, 44};
  EXPECT_EQ(out, expected);
  EXPECT_NE(ch.vol_env_done, 0);
}

TEST(EnvelopeTest, LevelsBeyondSixteenBitsWrapWithoutFault) {
  // A rise of 32,768 over dx = -1: the wrapped 16.16 rise is INT32_MIN, and the
  // division by -1 must not trap; the slope wraps like a 32-bit field.
  const Instrument in = volume_instrument({{1, 0}, {0, 32768}}, xm::ENV_ON);
  Channel ch = fresh_channel();
  // Starts the envelope on the tick of point 0, whose x is 1.
  ch.vol_env_tick = 1;
  xm::envelope_step(ch, in, EnvelopeKind::VOLUME);
  EXPECT_EQ(ch.vol_env_slope, INT32_MIN);
  EXPECT_EQ(ch.vol_env_volume, 0);
  xm::envelope_step(ch, in, EnvelopeKind::VOLUME);  // the next point is never reached
  // The second step adds the slope to level 0; the upper 16 bits of INT32_MIN, read with their
  // sign, are -32768.
  EXPECT_EQ(ch.vol_env_value16, INT32_MIN);
  EXPECT_EQ(ch.vol_env_volume, -32768);
}

TEST(EnvelopeTest, PanningEnvelopeUsesItsOwnFieldsAndFlag) {
  Instrument in{};
  in.panning_points[0] = {0, 0};
  in.panning_points[1] = {4, 64};
  in.panning_point_count = 2;
  in.panning_type = xm::ENV_ON;
  Channel ch = fresh_channel();
  std::vector<int32_t> out;
  for (int t = 0; t < 5; ++t) {
    // Cleared before each step, so the check proves that every step sets the flag anew.
    ch.update_flags = 0;
    xm::envelope_step(ch, in, EnvelopeKind::PANNING);
    EXPECT_EQ(ch.update_flags, xm::UPD_PANNING) << "tick " << t;
    out.push_back(ch.pan_env_panning);
  }
  EXPECT_EQ(out, (std::vector<int32_t>{0, 16, 32, 48, 64}));
  // The volume envelope's level and tick must keep their starting values.
  EXPECT_EQ(ch.vol_env_volume, 64);
  EXPECT_EQ(ch.vol_env_tick, 0);
}

TEST(EnvelopeTest, EndedEnvelopeStillFlagsItsStage) {
  const Instrument in = volume_instrument({{0, 64}, {1, 20}}, xm::ENV_ON);
  Channel ch = fresh_channel();
  // The envelope ends on its second tick, so the step below runs on one that is already over.
  volume_outputs(ch, in, 3);
  ch.update_flags = 0;
  xm::envelope_step(ch, in, EnvelopeKind::VOLUME);
  EXPECT_EQ(ch.update_flags, xm::UPD_VOLUME);
  EXPECT_EQ(ch.vol_env_volume, 20);
}

// The level is held at 0 instead of going negative: 65536 - 65535 leaves 1, and the next tick
// gives 0. A fadeout of 0 keeps full level, and the volume flag is set even on ticks that change
// nothing.
TEST(FadeTest, FallsByFadeoutEachTickAndStopsAtZero) {
  static const struct {
    uint16_t fadeout;
    int ticks;
    int32_t level;
  } cases[] = {
      {4096, 1, 61440}, {4096, 15, 4096}, {4096, 16, 0}, {4096, 40, 0},
      {65535, 1, 1},    {65535, 2, 0},    {0, 10, 65536},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "fadeout " << c.fadeout << " after " << c.ticks << " ticks");
    Instrument in{};
    in.fadeout = c.fadeout;
    Channel ch = fresh_channel();
    for (int t = 0; t < c.ticks; ++t) {
      ch.update_flags = 0;
      xm::fade_step(ch, in);
      EXPECT_EQ(ch.update_flags, xm::UPD_VOLUME);
    }
    EXPECT_EQ(ch.fade_volume, c.level);
  }
}

}  // namespace
