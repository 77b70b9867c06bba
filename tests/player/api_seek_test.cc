// player_seek_ms: what the device hears after a seek is the offline render from that position.
#include <algorithm>

#include "player/api/player_instance.h"
#include "player/output/render.h"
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
  }
}

TEST_F(PlayerApiTest, AFarSeekPlaysSilenceUntilTheSongIsThereNeverAnEarlierBlock) {
  std::vector<uint8_t> song = tone_song({"Far", 4, 12, 3, 125});  // loops for ever
  // 3 hours in, and as far as a seek reaches (whole repeats of the song skipped).
  for (const uint64_t TARGET : {uint64_t{3} * 3600 * 48000, uint64_t{UINT32_MAX - 1} * 48}) {
    SCOPED_TRACE(TARGET);
    constexpr uint64_t HEARD_AFTER = 20000;
    auto position = [] {
      PlayerPosition p{};
      player_position(&p);
      return p;
    };
    player_set_volume(25);
    ASSERT_NE(play(song), nullptr) << player_last_error();
    ASSERT_TRUE(wait_until([&] { return position().frames > 20000; })) << "nothing heard";
    player_seek_ms(static_cast<uint32_t>(TARGET / 48));
    ASSERT_TRUE(wait_until([&] { return position().frames > TARGET + HEARD_AFTER; }, 20000)) << "the seek never ended";
    player_stop();

    std::vector<int16_t> heard = without_trailing_silence(capture());
    OfflineSong from_start = render_offline(song, 0, 32768, 400);
    // The song from there, as the offline renderer has it after the same seek.
    auto p = std::make_unique<xm::Player>();
    p->master_volume.store(32768);
    ASSERT_TRUE(xm::offline_open(*p, song.data(), static_cast<uint32_t>(song.size()), SRC_MEMORY));
    xm::seek_song(*p, TARGET);
    std::vector<int16_t> from_target;
    while (from_target.size() < heard.size()) {
      int16_t block[xm::BLOCK_FRAMES][2];
      xm::offline_render(*p, block);
      from_target.insert(from_target.end(), &block[0][0], &block[0][0] + 2 * xm::BLOCK_FRAMES);
    }
    xm::offline_close(*p);

    // The device may have taken silence before the song began: line the two up
    // at their first sound.
    auto first_sound = [](const std::vector<int16_t>& v) {
      return static_cast<size_t>(std::find_if(v.begin(), v.end(), [](int16_t x) { return x != 0; }) - v.begin()) & ~size_t{1};
    };
    size_t lead = first_sound(heard), song_lead = first_sound(from_start.samples);
    ASSERT_GE(lead, song_lead) << "sound before the song";
    heard.erase(heard.begin(), heard.begin() + static_cast<ptrdiff_t>(lead - song_lead));
    // Whole blocks: the song from its start, then silence, then the song from
    // the target to the end of the capture.
    constexpr size_t BLOCK = 2 * xm::BLOCK_FRAMES;
    auto same = [](const int16_t* a, const int16_t* b, size_t n) { return std::equal(a, a + n, b); };
    size_t at = 0;
    while (at + BLOCK <= heard.size() && at + BLOCK <= from_start.samples.size() &&
           same(&heard[at], &from_start.samples[at], BLOCK))
      at += BLOCK;
    ASSERT_GE(at, 16 * BLOCK) << "the song's first blocks";
    size_t silence = at;
    while (at + BLOCK <= heard.size() && std::all_of(&heard[at], &heard[at] + BLOCK, [](int16_t v) { return v == 0; }))
      at += BLOCK;
    size_t rest = heard.size() - at;
    ASSERT_GE(rest, 2 * HEARD_AFTER) << "the song after the seek";
    EXPECT_TRUE(same(&heard[at], from_target.data(), rest))
        << "after " << at / 2 << " frames (" << (at - silence) / 2 << " of them silent) the capture is not the song from the target";
  }
}

}  // namespace
}  // namespace api_test
