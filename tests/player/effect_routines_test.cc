// Tests of the routines the effect handlers share.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "tests/player/effects_fixture.h"
#include "player/sequencer/effect_routines.h"

namespace xm_test {
namespace {

// Checks the arithmetic the effect handlers share, one routine at a time, with expected values
// worked out by hand. Oscillator, portamento, tremor, slide and retrigger routines are called
// directly on a value or on the fixture's channel. The envelope tests go through row() with effect
// 21 instead, since that handler does the work itself. Repeated calls stand for successive ticks,
// so state left in the channel by one call feeds the next. These two limits feed the cases where a
// result must saturate, not wrap.
constexpr int32_t I32_MAX = std::numeric_limits<int32_t>::max();
constexpr int32_t I32_MIN = std::numeric_limits<int32_t>::min();

// The routine returns the product before scaling, and the test's shift by 5 rounds down. That is
// why equal swings give 59 above zero and -60 below. The position runs over 64 steps: 60 + 8 = 68
// becomes 4.
TEST(WaveValue, ValueOfOldPositionScaledAndPositionAdvanced) {
  static const struct {
    const char* name;
    int waveform;
    uint8_t pos, speed, depth;
    int32_t value;
    uint8_t next_pos;
  } cases[] = {
      {"sine start", 0, 0, 4, 15, 0, 4},
      {"sine crest", 0, 16, 4, 15, 59, 20},
      {"sine trough floors", 0, 48, 4, 15, -60, 52},
      {"sine wraps position", 0, 60, 8, 15, -23, 4},
      {"ramp top", 1, 0, 1, 15, 59, 1},
      {"ramp bottom floors", 1, 63, 1, 15, -60, 0},
      {"ramp middle", 1, 32, 1, 16, -1, 33},
      {"square high", 2, 31, 1, 8, 31, 32},
      {"square low floors", 2, 32, 1, 8, -32, 33},
      {"waveform 3 is square", 3, 40, 0, 8, -32, 40},
      {"depth 0 silent", 0, 16, 4, 0, 0, 20},
  };
  for (const auto& c : cases) {
    // A copy, because the call advances the position through its argument and the table is const.
    uint8_t pos = c.pos;
    EXPECT_EQ(xm::wave_value(xm::XM_RULES.waves, pos, c.speed, c.depth, c.waveform) >> 5, c.value) << c.name;
    EXPECT_EQ(pos, c.next_pos) << c.name;
  }
}

TEST_F(EffectsTest, SquareVibratoAlternatesEveryHalfCycle) {
  // E42 with 4x8: +15 for the first 32 positions, -16 for the next 32.
  ch.wave_control = 2;
  ch.vibrato_speed = 4;
  ch.vibrato_depth = 8;
  // At speed 4 a half cycle of 32 positions takes 8 calls, so 32 calls cover two full cycles and
  // cross the wrap at 64 twice.
  for (int call = 0; call < 32; ++call) {
    xm::do_vibrato(m, ch);
    EXPECT_EQ(ch.pitch_delta, (call / 8) % 2 == 0 ? 15 : -16) << "call " << call;
    EXPECT_TRUE(ch.update_flags & xm::UPD_PITCH);
  }
}

// A step is 4 x speed and is cut short at the target: speed 10 moves 40, so 1000 goes to 960, 920
// and then 900, not 880. In the last case the distance from I32_MAX to -100 does not fit 32 bits,
// so a plain subtraction to find the direction would overflow.
TEST_F(EffectsTest, TonePortaLandsOnTargetAndStays) {
  static const struct {
    const char* name;
    int32_t period, target;
    uint8_t speed;
    int32_t after[3];
  } cases[] = {
      {"down to target in one step", 1000, 900, 30, {900, 900, 900}},
      {"up to target in one step", 900, 1000, 30, {1000, 1000, 1000}},
      {"steps of 4 x speed", 1000, 900, 10, {960, 920, 900}},
      {"speed 0 does not move", 1000, 900, 0, {1000, 1000, 1000}},
      {"on target stays", 900, 900, 30, {900, 900, 900}},
      {"far from a negative target", I32_MAX, -100, 255, {I32_MAX - 1020, I32_MAX - 2040, I32_MAX - 3060}},
  };
  for (const auto& c : cases) {
    ch.period = c.period;
    ch.porta_target = c.target;
    ch.porta_speed = c.speed;
    for (int i = 0; i < 3; ++i) {
      xm::do_tone_porta(ch);
      EXPECT_EQ(ch.period, c.after[i]) << c.name << ", step " << i;
    }
  }
}

// Both times count one tick more than their nibble: on 2 sounds for 3 ticks, off 1 mutes for 2, a
// cycle of 5. Muting sets the delta to minus the volume and leaves the volume itself alone.
TEST_F(EffectsTest, TremorT21SoundsThreeTicksMutesTwo) {
  ch.volume = 40;
  ch.tremor_on = 2;
  ch.tremor_off = 1;
  const bool muted[] = {false, false, false, true, true, false, false, false, true, true, false};
  for (int t = 0; t < 11; ++t) {
    ch.volume_delta = 0;
    xm::do_tremor(ch);
    EXPECT_EQ(ch.volume_delta, muted[t] ? -40 : 0) << "tick " << t;
    EXPECT_TRUE(ch.update_flags & xm::UPD_VOLUME);
  }
}

// Negating I32_MIN has no 32-bit result, so the delta must stop at I32_MAX.
TEST_F(EffectsTest, TremorMuteOfMostNegativeVolumeSaturates) {
  ch.volume = I32_MIN;
  ch.tremor_count = 1;  // beyond on-time 0
  xm::do_tremor(ch);
  EXPECT_EQ(ch.volume_delta, I32_MAX);
}

// The high nibble slides up and hides the low one: 0x35 adds 3 twice, 20 to 26. The stored volume
// may leave 0 to 64, so a slide below zero needs as many ticks to come back.
TEST_F(EffectsTest, VolumeSlideIsUnclampedAndSaturates) {
  static const struct {
    const char* name;
    int32_t volume;
    uint8_t memory;
    int ticks;
    int32_t expected;
  } cases[] = {
      {"A01 below zero", 0, 0x01, 10, -10},
      {"A10 back up", -10, 0x10, 10, 0},
      {"high nibble wins", 20, 0x35, 2, 26},
      {"above 64 kept", 60, 0xF0, 1, 75},
      {"saturates up", I32_MAX - 20, 0xF0, 2, I32_MAX},
      {"saturates down", I32_MIN + 20, 0x0F, 2, I32_MIN},
  };
  for (const auto& c : cases) {
    ch.volume = c.volume;
    ch.volslide_memory = c.memory;
    for (int i = 0; i < c.ticks; ++i) xm::volume_slide(ch);
    EXPECT_EQ(ch.volume, c.expected) << c.name;
  }
}

// Rounding differs by mode: two thirds of -5 is -3.33 and goes toward zero to -3, while half of -3
// is -1.5 and goes down to -2. Doubling I32_MAX / 2 + 1 gives one more than I32_MAX, the smallest
// overflow.
TEST(RetrigVolume, EveryModeAndSaturation) {
  static const struct {
    const char* name;
    uint8_t mode;
    int32_t volume, expected;
  } cases[] = {
      {"0 no change", 0, 33, 33},      {"1 -1", 1, 33, 32},
      {"5 -16", 5, 10, -6},            {"6 two thirds", 6, 64, 42},
      {"6 toward zero", 6, -5, -3},    {"7 half floors", 7, -3, -2},
      {"8 unchanged", 8, 33, 33},      {"9 +1", 9, 33, 34},
      {"13 +16", 13, 60, 76},          {"14 one and a half", 14, 33, 49},
      {"14 floors", 14, -3, -5},       {"15 doubles", 15, 100, 200},
      {"15 saturates", 15, I32_MAX / 2 + 1, I32_MAX},
      {"15 saturates negative", 15, I32_MIN / 2 - 1, I32_MIN},
      {"5 saturates", 5, I32_MIN + 3, I32_MIN},
      {"13 saturates", 13, I32_MAX - 3, I32_MAX},
      {"14 saturates", 14, I32_MAX, I32_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(xm::retrig_volume(c.mode, c.volume), c.expected) << c.name;

  // R6x on volume 64: 42, 28, 18, 12 at successive retriggers.
  int32_t v = 64;
  const int32_t r6[] = {42, 28, 18, 12};
  for (int32_t want : r6) {
    v = xm::retrig_volume(6, v);
    EXPECT_EQ(v, want) << "R6x chain";
  }
}

class EnvelopePositionTest : public EffectsTest {
 protected:
  // The base SetUp has to run too, as it points the row context at this instrument.
  void SetUp() override {
    EffectsTest::SetUp();
    instrument.volume_type = xm::ENV_ON;
    instrument.volume_point_count = 3;
    instrument.volume_points[0] = {0, 64};
    instrument.volume_points[1] = {10, 0};
    instrument.volume_points[2] = {20, 32};
  }
};

// Slope and value are 16.16 fixed point. The first slope is -64 x 65536 / 10 = -419430, its
// fraction dropped, so at position 10 the value is 4194304 - 4194300 = 4 and not 0.
TEST_F(EnvelopePositionTest, SetsSegmentStateOrStandsOnLastPoint) {
  static const struct {
    const char* name;
    int32_t position;
    int32_t tick, point, slope, value16, volume;
    uint8_t done;
  } cases[] = {
      {"start", 0, 0, 1, -419430, 64 << 16, 64, 0},
      {"inside first segment", 5, 5, 1, -419430, 2097154, 32, 0},
      {"on a point ends the earlier segment", 10, 10, 1, -419430, 4, 0, 0},
      {"second segment", 15, 15, 2, 209715, 1048575, 15, 0},
      {"on last point", 20, 20, 2, 209715, 2097150, 31, 0},
      // Beyond the last point: tick, slope and value keep their old values.
      {"beyond the last point", 21, 99, 2, 77, 88, 32, 1},
      {"far beyond", 255, 99, 2, 77, 88, 32, 1},
  };
  for (const auto& c : cases) {
    // The odd starting values show which fields the handler wrote and which it left alone.
    ch = xm::Channel{};
    ch.vol_env_tick = 99;
    ch.vol_env_slope = 77;
    ch.vol_env_value16 = 88;
    ch.vol_env_done = 1;
    row(21, static_cast<uint8_t>(c.position));
    EXPECT_EQ(ch.vol_env_tick, c.tick) << c.name;
    EXPECT_EQ(ch.vol_env_point, c.point) << c.name;
    EXPECT_EQ(ch.vol_env_slope, c.slope) << c.name;
    EXPECT_EQ(ch.vol_env_value16, c.value16) << c.name;
    EXPECT_EQ(ch.vol_env_volume, c.volume) << c.name;
    EXPECT_EQ(ch.vol_env_done, c.done) << c.name;
  }
}

TEST_F(EnvelopePositionTest, WholePartRoundsTowardZero) {
  // Before a first point at tick 4 the value is negative: -4194303 / 65536
  // is -63, where a shift would give -64.
  instrument.volume_point_count = 2;
  // The slope is 64 x 65536 / 3 = 1398101, and position 1 lies three ticks before the first point:
  // -3 x 1398101 = -4194303.
  instrument.volume_points[0] = {4, 0};
  instrument.volume_points[1] = {7, 64};
  row(21, 1);
  EXPECT_EQ(ch.vol_env_value16, -4194303);
  EXPECT_EQ(ch.vol_env_volume, -63);
}

TEST_F(EnvelopePositionTest, RiseWrapsAt32BitsBeforeTheDivisionAsInTheEnvelopeStep) {
  // 40,000 x 65,536 wraps to -1,673,527,296; halved over dx = 2.
  instrument.volume_point_count = 2;
  instrument.volume_points[0] = {0, 0};
  instrument.volume_points[1] = {2, 40000};
  row(21, 1);
  EXPECT_EQ(ch.vol_env_slope, -836763648);
  EXPECT_EQ(ch.vol_env_value16, -836763648);
  EXPECT_EQ(ch.vol_env_volume, -12768);
}

// The volume envelope is still on from SetUp, so position 5 moves it while the panning tick stays
// at 3. A type with the sustain bit but not the on bit counts as no envelope.
TEST_F(EnvelopePositionTest, NothingWithoutVolumeEnvelopeAndNeverThePanningOne) {
  instrument.panning_type = xm::ENV_ON;
  instrument.panning_point_count = 2;
  instrument.panning_points[1] = {10, 64};
  ch.pan_env_tick = 3;
  row(21, 5);
  EXPECT_EQ(ch.pan_env_tick, 3);
  EXPECT_EQ(ch.vol_env_tick, 5);

  instrument.volume_type = xm::ENV_SUSTAIN;  // not on
  ch = xm::Channel{};
  ch.vol_env_volume = 7;
  row(21, 5);
  EXPECT_EQ(ch.vol_env_tick, 0);
  EXPECT_EQ(ch.vol_env_volume, 7);
}

// A count of 200 exceeds the array, so the search must stop at index 11, whose tick is 22 and
// value 11.
TEST_F(EnvelopePositionTest, ReadsNoMoreThanTwelvePoints) {
  instrument.volume_point_count = 200;
  for (int i = 0; i < xm::ENVELOPE_POINTS; ++i) {
    instrument.volume_points[i] = {static_cast<uint16_t>(i * 2), static_cast<uint16_t>(i)};
  }
  row(21, 100);
  EXPECT_EQ(ch.vol_env_done, 1);
  EXPECT_EQ(ch.vol_env_point, 11);
  EXPECT_EQ(ch.vol_env_volume, 11);
}

}  // namespace
}  // namespace xm_test
