// channel_update: the note start and hand-over, the volume, panning and
// pitch stages.
#include "player/voice/channel_update.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "player/voice/pitch.h"
#include "tests/player/voice_fixture.h"

namespace {

using xm::Channel;
using xm::Instrument;
using xm_test::VoiceSong;
using xm_test::fresh_channel;

// Runs channel_update on a fresh channel and reads the result from its voice. The stage tests set
// one update flag and pass an empty Instrument, so the inputs of the stage under test decide the
// outcome; pitch needs no flag. Volume and panning both end in the same two targets, so a test of
// one stage presets the other's stored result in the voice. The hand-over tests then trigger notes
// on voices that come in pairs, two per channel, and check which fields move to the partner, which
// restart and which stay behind.
TEST(ChannelUpdateTest, VolumeStage) {
  static const struct {
    const char* label;
    int32_t volume, volume_delta, global_volume, env, fade, panning;
    // The final volume is volume plus delta, scaled by global / 64, envelope / 64 and fade /
    // 65536, then by 127 / 64, rounded down and held within 0 to 127. Tremolo row: 84 * 32 / 64 =
    // 42, and 42 * 127 / 64 = 83. Two negative factors cancel, which is how -10 with global -64
    // gives 19.
    int32_t final_volume, right, left;
  } cases[] = {
      {"full, hard right", 64, 0, 64, 64, 65536, 255, 127, 127, 0},
      {"full, hard left", 64, 0, 64, 64, 65536, 0, 127, 0, 127},
      {"full, centre", 64, 0, 64, 64, 65536, 128, 127, 63, 63},
      {"tremolo above 64 at half global", 64, 20, 32, 64, 65536, 0, 83, 0, 83},
      {"negative volume", -10, 0, 64, 64, 65536, 0, 0, 0, 0},
      {"negative volume and global", -10, 0, -64, 64, 65536, 0, 19, 0, 19},
      {"product clamped", 200, 0, 64, 64, 65536, 0, 127, 0, 127},
      {"half fade", 64, 0, 64, 64, 32768, 0, 63, 0, 63},
      {"envelope level above 64", 64, 0, 64, 65535, 65536, 0, 127, 0, 127},
      {"negative envelope level", 64, 0, 64, -32768, 65536, 0, 0, 0, 0},
      // Saturated volumes: exact arithmetic, no wrap to the other sign.
      {"volume at the maximum", INT32_MAX, 20, 64, 64, 65536, 0, 127, 0, 127},
      {"volume and global at the minimum", INT32_MIN, -20, INT32_MIN, 64, 65536, 0, 127, 0, 127},
      {"global at the maximum", 1, 0, INT32_MAX, 64, 65536, 0, 127, 0, 127},
  };
  // The extreme rows need wide arithmetic: the sum INT32_MIN - 20 does not fit 32 bits, and its
  // product with INT32_MIN is about 2^62, which overflows 64 bits once multiplied by the
  // envelope's 64.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    VoiceSong song;
    song.m.global_volume = c.global_volume;
    Channel ch = fresh_channel(&song.voices[0]);
    ch.volume = c.volume;
    ch.volume_delta = c.volume_delta;
    ch.vol_env_volume = c.env;
    ch.fade_volume = c.fade;
    // Panning's own stage is not flagged, so the targets are built from this stored value: right
    // is volume * panning / 255, left is volume * (255 - panning) / 255, both rounded down.
    song.voices[0].final_panning = c.panning;
    ch.update_flags = xm::UPD_VOLUME;
    xm::channel_update(song.m, ch, song.m.empty_sample, Instrument{});
    EXPECT_EQ(song.voices[0].final_volume, c.final_volume);
    EXPECT_EQ(song.voices[0].target_right, c.right);
    EXPECT_EQ(song.voices[0].target_left, c.left);
  }
}

TEST(ChannelUpdateTest, PanningStage) {
  static const struct {
    const char* label;
    int32_t panning, env;
    // The envelope moves panning by (envelope - 32) times its reach, the distance to the nearer
    // side divided by 32 in whole numbers. From 100 the reach is 3, so envelope 64 adds 32 * 3 and
    // gives 196; from 20 it is 0 and nothing moves.
    int32_t final_panning, right, left;
  } cases[] = {
      {"centre, envelope left", 128, 0, 0, 0, 127},
      {"centre, envelope right", 128, 64, 255, 127, 0},
      {"centre, envelope centre", 128, 32, 128, 63, 63},
      {"100, envelope right", 100, 64, 196, 97, 29},
      {"near the side the envelope has no reach", 20, 64, 20, 9, 117},
      {"beyond the right side", 300, 0, 255, 127, 0},
      {"far beyond the left side", -1000, 64, 0, 0, 127},
      {"at the minimum", INT32_MIN, 64, 0, 0, 127},
      {"at the maximum", INT32_MAX, 0, 255, 127, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    VoiceSong song;
    Channel ch = fresh_channel(&song.voices[0]);
    ch.panning = c.panning;
    ch.pan_env_panning = c.env;
    // The volume stage does not run here, so the targets are split from this preset volume.
    song.voices[0].final_volume = 127;
    ch.update_flags = xm::UPD_PANNING;
    xm::channel_update(song.m, ch, song.m.empty_sample, Instrument{});
    EXPECT_EQ(song.voices[0].final_panning, c.final_panning);
    EXPECT_EQ(song.voices[0].target_right, c.right);
    EXPECT_EQ(song.voices[0].target_left, c.left);
  }
}

TEST(ChannelUpdateTest, PitchStageRunsOnEveryCall) {
  VoiceSong song;
  Channel ch = fresh_channel(&song.voices[0]);
  ch.period = 1712;
  ch.update_flags = 0;
  xm::channel_update(song.m, ch, song.m.empty_sample, Instrument{});  // Amiga table
  EXPECT_EQ(song.voices[0].step_int, 0u);
  // As a fraction of 2^32 this is about 0.174 source samples per output frame.
  EXPECT_EQ(song.voices[0].step_frac, 748308572u);
  song.m.flags = xm::FLAG_LINEAR_TABLE;
  // In the linear table 768 period units make one octave, so this is 8 times the 8,363 Hz of
  // period 4608.
  ch.period = 4608 - 768 * 3;  // three octaves up: 66,904 Hz
  xm::channel_update(song.m, ch, song.m.empty_sample, Instrument{});
  EXPECT_EQ(song.voices[0].step_int, 1u);
  EXPECT_EQ(song.voices[0].step_frac, xm::frequency_step(66904, xm::OUTPUT_RATE).step_frac);
}

// Two channels give four voices, paired 0 with 1 and 2 with 3. The fixture owns both samples, so
// they outlive the calls in which voices point to them.
class HandOverTest : public ::testing::Test {
 protected:
  HandOverTest() : song(2), old_sample(xm_test::make_sample({1, 2, 3})), new_sample(xm_test::make_sample({4, 5})) {}

  // The voice the channel plays on is sounding: a note in mid-flight.
  void sounding(xm::Voice& v) {
    v.sample = &old_sample->sample;
    v.final_volume = 100;
    v.final_panning = 60;
    v.start_offset = 2;  // a pending sample offset
    // These targets agree with volume 100 and panning 60: 100 * 60 / 255 = 23 and 100 * 195 / 255
    // = 76.
    v.target_right = 23;
    v.target_left = 76;
    v.position = 1;
    v.position_frac = 77;
    v.step_int = 3;
    v.step_frac = 5;
    // Both targets packed in one word, left in the upper 16 bits and right in the lower.
    v.last_targets = 76 * 65536 + 23;
    v.inc_right = 7;
    v.inc_left = -9;
    v.gain_right = 1000;
    v.gain_left = 2000;
    v.ramp_frames = 40;
    v.backward = 1;
  }

  VoiceSong song;
  std::unique_ptr<xm_test::OwnedSample> old_sample, new_sample;
};

TEST_F(HandOverTest, NoteOnASoundingVoiceMovesToThePartner) {
  static const struct {
    size_t from, to;
  } cases[] = {{0, 1}, {1, 0}, {2, 3}, {3, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "voice " << c.from << " to " << c.to);
    // A song of its own for each row, so that no voice is still sounding from the row before.
    VoiceSong s(2);
    xm::Voice& old = s.voices[c.from];
    sounding(old);
    Channel ch = fresh_channel(&old);
    ch.volume = 0;  // the new note is silent: its targets are 0
    ch.update_flags = xm::UPD_TRIGGER | xm::UPD_VOLUME;
    xm::channel_update(s.m, ch, new_sample->sample, Instrument{});

    ASSERT_EQ(ch.voice, &s.voices[c.to]);
    const xm::Voice& now = s.voices[c.to];
    EXPECT_EQ(now.sample, &new_sample->sample);
    EXPECT_EQ(now.position, 2u);  // the pending offset moved with the note
    EXPECT_EQ(now.start_offset, 0u);
    EXPECT_EQ(now.position_frac, 0u);
    // The new note starts from zero gain, whatever gain the old voice had reached.
    EXPECT_EQ(now.gain_left, 0);
    EXPECT_EQ(now.gain_right, 0);
    EXPECT_EQ(now.ramp_frames, 0);
    EXPECT_EQ(now.backward, 0);
    // The panning stage was not flagged, so the panning has to be carried over; a voice left at 0
    // would sound hard left.
    EXPECT_EQ(now.final_panning, 60);
    EXPECT_EQ(now.last_targets, 76u * 65536 + 23);
    EXPECT_EQ(now.inc_left, -9);

    // The old voice keeps playing where it was and is told to fade out.
    EXPECT_EQ(old.sample, &old_sample->sample);
    EXPECT_EQ(old.position, 1u);
    EXPECT_EQ(old.position_frac, 77u);
    EXPECT_EQ(old.gain_left, 2000);
    EXPECT_EQ(old.ramp_frames, 40);
    EXPECT_EQ(old.backward, 1);
    EXPECT_EQ(old.step_int, 3u);
    // Only the volume and targets drop to 0; the gain checked above stays at 2000, so the fade
    // starts from the current level.
    EXPECT_EQ(old.final_volume, 0);
    EXPECT_EQ(old.target_left, 0);
    EXPECT_EQ(old.target_right, 0);
    // The other channel's pair is untouched.
    for (size_t i = 0; i < 4; ++i) {
      if (i != c.from && i != c.to) {
        EXPECT_EQ(s.voices[i].sample, nullptr) << "voice " << i;
      }
    }
  }
}

// A voice without a sample has nothing to fade out, so the note stays on it and the partner
// remains unused. The pending offset still becomes the start position.
TEST_F(HandOverTest, NoteOnAnIdleVoiceRestartsIt) {
  xm::Voice& v = song.voices[0];
  v.start_offset = 1;
  v.final_panning = 255;
  Channel ch = fresh_channel(&v);
  ch.update_flags = xm::UPD_TRIGGER | xm::UPD_VOLUME;
  xm::channel_update(song.m, ch, new_sample->sample, Instrument{});
  EXPECT_EQ(ch.voice, &v);
  EXPECT_EQ(v.sample, &new_sample->sample);
  EXPECT_EQ(v.position, 1u);
  EXPECT_EQ(v.target_right, 127);
  EXPECT_EQ(song.voices[1].sample, nullptr);
}

}  // namespace
