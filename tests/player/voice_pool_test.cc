// The voice pool: background voices taken in order, the one heard least
// stolen when all sound, nothing taken where the format keeps none; the
// mixer hears the background voices.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "player/voice/voice_pool.h"
#include "tests/player/voice_fixture.h"

namespace xm_test {
namespace {

TEST(VoicePool, BackgroundVoicesTakenInOrderThenTheQuietestStolen) {
  xm::FormatRules rules = xm::XM_RULES;
  rules.background_voices = 2;
  VoiceSong song(1, 2);
  song.m.rules = &rules;
  auto s = make_sample(std::vector<int16_t>(64, 1000), xm::LOOP_FORWARD, 0, 64);
  xm::Channel& ch = song.chans[0];
  xm::Voice* const first_background = &song.voices[2];

  const int32_t volumes[] = {40, 20, 30, 50};
  // Where each note goes: the free voices in order, then the quietest sounding one.
  const int expected[] = {0, 1, 1, 1};
  for (int k = 0; k < 4; ++k) {
    play(*ch.voice, s->sample, static_cast<uint64_t>(5 + k) << 32, uint64_t{1} << 32, volumes[k], volumes[k]);
    ch.voice->final_volume = volumes[k];
    xm::Voice* taken = xm::send_to_background(song.m, ch);
    ASSERT_EQ(taken, first_background + expected[k]) << "note " << k;
    EXPECT_EQ(taken->position, 5u + k) << "note " << k;
    EXPECT_EQ(taken->final_volume, volumes[k]) << "note " << k;
    EXPECT_EQ(ch.voice->sample, nullptr) << "the channel's voice is free for the next note";
  }
  EXPECT_EQ(song.voices[2].final_volume, 40);  // never the quietest, so never stolen

  // The mixer hears a background voice like any other.
  song.mix(0, 16);
  EXPECT_GT(song.left(8), 0);
}

TEST(VoicePool, FormatWithoutBackgroundVoicesKeepsTheChannelsVoice) {
  VoiceSong song(2);
  auto s = make_sample(std::vector<int16_t>(64, 1000));
  xm::Channel& ch = song.chans[1];
  play(*ch.voice, s->sample, 0, uint64_t{1} << 32, 64, 64);
  EXPECT_EQ(xm::send_to_background(song.m, ch), nullptr);
  EXPECT_EQ(ch.voice->sample, &s->sample);
  EXPECT_EQ(song.m.voice_count, 4u);
}

}  // namespace
}  // namespace xm_test
