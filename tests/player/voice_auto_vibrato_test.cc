// The instrument's auto-vibrato: its waves and what it adds to the pitch
// tick by tick, through channel_update.
#include <gtest/gtest.h>

#include <cmath>

#include "player/voice/auto_vibrato.h"
#include "player/voice/channel_update.h"
#include "tests/player/voice_fixture.h"

namespace {

using xm::Channel;
using xm::Instrument;
using xm_test::VoiceSong;
using xm_test::fresh_channel;

// Checks auto-vibrato from the inside out: the sine table, then the wave function, then the
// contribution that channel_update adds to pitch_delta. Position and sweep progress stay in the
// channel between ticks, while the last test clears the delta and flags before each one.
TEST(AutoVibratoTest, QuarterSineMatchesItsDefinition) {
  for (int i = 0; i <= 64; ++i) {
    EXPECT_EQ(xm::quarter_sine[i], std::nearbyint(64 * std::sin(i * M_PI / 128))) << "entry " << i;
  }
}

TEST(AutoVibratoTest, Waveforms) {
  static const struct {
    // Ramps halve the position and round down: type 3 gives 127 / 2 = 63 at 127 and (129 - 256) /
    // 2 = -64 at 129.
    uint8_t type;
    uint8_t pos;
    int32_t w;
  } cases[] = {
      {0, 0, 0},    {0, 32, 45},   {0, 64, 64},   {0, 96, 45},   {0, 128, 0},
      {0, 192, -64}, {0, 224, -45}, {1, 0, 64},    {1, 127, 64},  {1, 128, -64},
      {2, 0, 0},    {2, 127, -64}, {2, 128, 64},  {2, 255, 0},   {3, 0, 0},
      {3, 1, 0},    {3, 127, 63},  {3, 128, 64},  {3, 129, -64}, {3, 255, -1},
      {200, 129, -64},  // every type from 3 on is the rising ramp
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xm::auto_vibrato_wave(c.type, c.pos), c.w)
        << "type " << int{c.type} << " position " << int{c.pos};
  }
}

TEST(AutoVibratoTest, PitchContributionsTickByTick) {
  static const struct {
    const char* label;
    uint8_t type, sweep, depth, rate;
    // A contribution is wave * depth / 64, rounded down: ramp value -32 at depth 15 gives -7.5, so
    // -8. A sweep of 4 scales it by 0/4, 1/4 and so on up to full depth.
    int32_t contributions[6];
  } cases[] = {
      {"sine depth 8 rate 64", 0, 0, 8, 64, {0, 8, 0, -8, 0, 8}},
      {"square sweep 4 depth 16", 1, 4, 16, 0, {0, 4, 8, 12, 16, 16}},
      {"ramp down depth 15 rate 64", 2, 0, 15, 64, {0, -8, 15, 7, 0, -8}},
      {"no depth", 1, 0, 0, 10, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    VoiceSong song;
    Instrument in{};
    in.auto_vibrato_type = c.type;
    in.auto_vibrato_sweep = c.sweep;
    in.auto_vibrato_depth = c.depth;
    in.auto_vibrato_rate = c.rate;
    Channel ch = fresh_channel(&song.voices[0]);
    for (int t = 0; t < 6; ++t) {
      ch.pitch_delta = 0;
      ch.update_flags = 0;
      xm::channel_update(song.m, ch, song.m.empty_sample, in);
      EXPECT_EQ(ch.pitch_delta, c.contributions[t]) << "tick " << t;
      // The pitch flag is set even when the contribution is 0.
      EXPECT_EQ(ch.update_flags, xm::UPD_PITCH) << "tick " << t;
    }
    EXPECT_EQ(ch.autovib_sweep, c.sweep);
    // The position wraps at 256: six ticks at rate 64 make 384, which leaves 128.
    EXPECT_EQ(ch.autovib_pos, (6 * c.rate) & 255);
  }
}

}  // namespace
