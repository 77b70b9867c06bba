// player_seek_ms: what the device hears after a seek is the offline render from that position.
#include <algorithm>

#include "player/api/player_instance.h"
#include "tests/player/api_fixture.h"

namespace api_test {
namespace {

// The samples up to the last non-zero one.
std::vector<int16_t> without_trailing_silence(std::vector<int16_t> v) {
  while (!v.empty() && v.back() == 0) v.pop_back();
  return v;
}

TEST_F(PlayerApiTest, SeekContinuesExactlyWhereARenderFromTheStartIs) {
  // 4 orders of 12 rows: 135 blocks, 2.88 s.
  std::vector<uint8_t> song = tone_song({"Seek", 4, 12, 3, 125});
  OfflineSong reference = render_offline(song, FLAG_NO_LOOP, 32768, 1000);
  static const struct {
    const char* name;
    std::vector<uint32_t> seeks;  // in turn; the song is heard from the last
  } cases[] = {
      {"forward, inside a tick and a block", {1733}},
      {"back, after a forward seek", {2500, 600}},
      {"back to the start", {1000, 0}},
  };
  for (const auto& c : cases) {
    player_set_volume(25);
    // Paused, so that nothing moves before the seek: the pre-render is
    // silent and the seek is taken at the first refill.
    ASSERT_NE(play(song, FLAG_NO_LOOP | FLAG_START_PAUSED), nullptr) << c.name << ": " << player_last_error();
    for (uint32_t ms : c.seeks) {
      player_seek_ms(ms);
      ASSERT_TRUE(wait_until([] {
        return xm::player_instance().player.seek_request.load() == xm::NO_SEEK_REQUEST;
      })) << c.name << ": the seek was never taken";
    }
    player_resume();
    ASSERT_TRUE(wait_until([] { return title().empty(); }, 20000)) << c.name << ": never stopped";
    player_stop();

    std::vector<int16_t> heard = without_trailing_silence(capture());
    std::vector<int16_t> expected(reference.samples.begin() + 2 * size_t{c.seeks.back()} * 48, reference.samples.end());
    expected = without_trailing_silence(expected);
    ASSERT_GE(heard.size(), expected.size()) << c.name;
    // Everything heard before the seek was silence (paused); the rest is the
    // song from the position on, sample for sample.
    size_t start = heard.size() - expected.size();
    EXPECT_TRUE(std::all_of(heard.begin(), heard.begin() + start, [](int16_t s) { return s == 0; }))
        << c.name << ": sound before the position";
    size_t mismatches = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      if (heard[start + i] != expected[i] && ++mismatches <= 3) {
        ADD_FAILURE() << c.name << ": sample " << i << " heard " << heard[start + i] << ", rendered "
                      << expected[i];
      }
    }
    EXPECT_EQ(mismatches, 0u) << c.name;
    unlink(capture_path_.c_str());
  }
}

}  // namespace
}  // namespace api_test
