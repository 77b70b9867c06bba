// What reaches the device: the offline render sample for sample, then the stop by itself.
#include "tests/player/api_fixture.h"

namespace api_test {
namespace {

TEST_F(PlayerApiTest, DeviceHearsTheWholeSongThenThePlayerStopsItself) {
  static const struct {
    const char* name;
    SongShape shape;
    uint32_t rate;
    uint64_t muted_channels;
  } cases[] = {
      // 4 rows of 3 ticks of 960 frames: 11.25 blocks, within the pre-render.
      {"ends during the pre-render", {"Short", 1, 4, 3, 125}, 48000, 0},
      // 2 orders of 12 rows: 67.5 blocks, ending on the streaming thread.
      {"ends while streaming", {"Longer", 2, 12, 3, 125}, 48000, 0},
      // The device opened at the rate; the muted channel silent from the start.
      {"at 22,050 Hz, channel 1 muted", {"Rate", 2, 12, 3, 125}, 22050, 0b01},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> song = tone_song(c.shape);
    OfflineSong reference = render_offline(song, FLAG_NO_LOOP, 32768, 1000, c.rate, c.muted_channels);
    player_set_volume(25);
    ASSERT_EQ(player_set_rate(c.rate), 1) << c.name;
    player_set_muted_channels(c.muted_channels);
    EXPECT_EQ(player_muted_channels(), c.muted_channels) << c.name;
    ASSERT_NE(play(song, FLAG_NO_LOOP), nullptr) << c.name << ": " << player_last_error();
    ASSERT_TRUE(wait_until([] { return title().empty(); })) << c.name << ": never stopped";
    expect_idle(c.name);
    player_stop();  // the device is closed: the capture is complete

    std::vector<int16_t> heard = capture();
    // The device plays silence from its open until the loop starts; the song
    // begins where its first sound, less the render's own leading silence, lies.
    size_t lead = 0;
    while (lead < reference.samples.size() && reference.samples[lead] == 0) ++lead;
    size_t first_sound = 0;
    while (first_sound < heard.size() && heard[first_sound] == 0) ++first_sound;
    ASSERT_LT(lead, reference.samples.size()) << c.name;
    ASSERT_GE(first_sound, lead) << c.name;
    size_t start = first_sound - lead;
    EXPECT_EQ(start % (2 * 256), 0u) << c.name << ": the loop starts on a device period";
    ASSERT_GE(heard.size() - start, reference.samples.size() + 2 * xm::BLOCK_FRAMES)
        << c.name << ": the song and one silent block after it are heard";
    size_t mismatches = 0;
    for (size_t i = 0; i < reference.samples.size(); ++i) {
      if (heard[start + i] != reference.samples[i] && ++mismatches <= 3) {
        ADD_FAILURE() << c.name << ": sample " << i << " heard " << heard[start + i]
                      << ", rendered " << reference.samples[i];
      }
    }
    EXPECT_EQ(mismatches, 0u) << c.name;
    for (size_t i = start + reference.samples.size(); i < heard.size(); ++i) {
      ASSERT_EQ(heard[i], 0) << c.name << ": after the end, at sample " << i;
    }
  }
  player_set_rate(48000);
  player_set_muted_channels(0);
}

}  // namespace
}  // namespace api_test
