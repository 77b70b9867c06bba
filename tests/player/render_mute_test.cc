// Channel mute in a render: a muted channel is silent and nothing else changes,
// its effects on the whole song (tempo, global volume, jumps) included.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tools/module_writers/xm_writer.h"
#include "xmplayer_render.h"

namespace {

struct RenderCloser {
  void operator()(PlayerRender* r) const { player_render_close(r); }
};
using RenderPtr = std::unique_ptr<PlayerRender, RenderCloser>;

constexpr int CHANNELS = 3;

// Notes on every channel, each with its own volume, panning and vibrato; the
// effects that act on the whole song sit on channel 2, beside its notes.
xmw::Song busy_song() {
  xmw::Song song;
  song.channels = CHANNELS;
  song.tempo = 3;
  song.orders = {0, 1};
  song.patterns.assign(2, xmw::Pattern(16, CHANNELS));
  xmw::Pattern& a = song.patterns[0];
  xmw::Pattern& b = song.patterns[1];
  for (int row = 0; row < 16; row += 4) {
    a.at(row, 0) = {static_cast<uint8_t>(49 + row), 1, 0x30, 0x4, 0x46};
    a.at(row + 1, 1) = {static_cast<uint8_t>(56 + row), 2, 0xC8};
    a.at(row + 2, 2) = {static_cast<uint8_t>(44 + row), 1, 0x20, 0x8, 0xC0};
    b.at(row, 1) = {static_cast<uint8_t>(60 - row), 2, 0, 0xA, 0x02};
    b.at(row + 1, 0) = {static_cast<uint8_t>(50 + row), 2};
  }
  a.at(5, 1).effect = 0xF, a.at(5, 1).param = 97;   // tempo
  a.at(9, 1).effect = 0x10, a.at(9, 1).param = 40;  // global volume (G)
  b.at(6, 1).effect = 0xE, b.at(6, 1).param = 0x62;  // pattern loop back to row ...
  b.at(2, 1).effect = 0xE, b.at(2, 1).param = 0x60;  // ... 2, twice
  a.at(13, 1).effect = 0xD, a.at(13, 1).param = 0x00;  // break to the next order
  for (int k = 0; k < 2; ++k) {
    std::vector<int16_t> wave(100);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<int16_t>((i * (k ? 37 : 11)) % 200 - 100);
    xmw::Sample& s = song.instruments.emplace_back().samples.emplace_back(xmw::Sample::pcm8(wave));
    s.loop_type = static_cast<uint8_t>(k + 1);
    s.loop_length = 100;
  }
  return song;
}

// The song with the notes, instruments and volume column of the channels in
// `mask` removed, their effects kept.
xmw::Song without_notes(xmw::Song song, uint64_t mask) {
  for (xmw::Pattern& p : song.patterns)
    for (int row = 0; row < p.rows; ++row)
      for (int c = 0; c < CHANNELS; ++c)
        if ((mask >> c) & 1) {
          xmw::Cell& cell = p.at(row, c);
          cell.note = cell.instrument = cell.volume = 0;
        }
  return song;
}

std::vector<int16_t> render(const xmw::Song& song, uint64_t muted) {
  std::vector<uint8_t> file = xmw::write(song);
  char error[PLAYER_ERROR_BYTES] = "";
  RenderPtr r(player_render_open(file.data(), static_cast<uint32_t>(file.size()), SRC_MEMORY | FLAG_ONE_PASS,
                                 error, sizeof error));
  EXPECT_TRUE(r) << error;
  player_render_set_muted_channels(r.get(), muted);
  EXPECT_EQ(player_render_muted_channels(r.get()), muted);
  std::vector<int16_t> out;
  std::vector<int16_t> chunk(2 * 4096);
  constexpr size_t MOST_SAMPLES = 2 * 1000000;  // the song lasts about 200,000 frames
  while (uint32_t got = player_render_frames(r.get(), chunk.data(), 4096)) {
    out.insert(out.end(), chunk.begin(), chunk.begin() + 2 * got);
    if (out.size() > MOST_SAMPLES) break;
  }
  EXPECT_LT(out.size(), MOST_SAMPLES) << "the song ends";
  return out;
}

TEST(RenderMute, AMutedChannelSoundsAsIfItsNotesWereRemoved) {
  const xmw::Song song = busy_song();
  const std::vector<int16_t> all = render(song, 0);
  static const struct {
    const char* label;
    uint64_t mask;
  } cases[] = {
      {"channel 2, with the song's tempo, volume and jumps", 0b010},
      {"channel 1", 0b001},
      {"solo channel 2", 0b101},
      {"every channel, and bits beyond the song's", ~uint64_t{0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<int16_t> muted = render(song, c.mask);
    EXPECT_EQ(muted, render(without_notes(song, c.mask), 0));
    EXPECT_NE(muted, all) << "the channel was heard";
  }
}

TEST(RenderMute, UnmutingBringsAChannelBackWhileItsNotePlays) {
  xmw::Song song = busy_song();
  std::vector<uint8_t> file = xmw::write(song);
  char error[PLAYER_ERROR_BYTES] = "";
  const auto size = static_cast<uint32_t>(file.size());
  RenderPtr plain(player_render_open(file.data(), size, SRC_MEMORY, error, sizeof error));
  RenderPtr toggled(player_render_open(file.data(), size, SRC_MEMORY, error, sizeof error));
  constexpr uint32_t FRAMES = 3 * XMPLAYER_BLOCK_FRAMES;
  std::vector<int16_t> a(2 * FRAMES), b(2 * FRAMES);
  player_render_set_muted_channels(toggled.get(), 0b111);
  ASSERT_EQ(player_render_frames(toggled.get(), b.data(), XMPLAYER_BLOCK_FRAMES), XMPLAYER_BLOCK_FRAMES);
  for (size_t i = 0; i < 2 * XMPLAYER_BLOCK_FRAMES; ++i) ASSERT_EQ(b[i], 0) << "muted, sample " << i;
  player_render_set_muted_channels(toggled.get(), 0);
  ASSERT_EQ(player_render_frames(toggled.get(), b.data(), FRAMES), FRAMES);
  ASSERT_EQ(player_render_frames(plain.get(), a.data(), XMPLAYER_BLOCK_FRAMES), XMPLAYER_BLOCK_FRAMES);
  ASSERT_EQ(player_render_frames(plain.get(), a.data(), FRAMES), FRAMES);
  // The channels fade back in over 128 frames on the notes already playing,
  // and sound as they do unmuted from the next note on each.
  EXPECT_NE(std::count(b.begin(), b.begin() + 2 * 256, int16_t{0}), 2 * 256) << "heard at once";
  EXPECT_EQ(std::vector<int16_t>(b.end() - 2 * 1024, b.end()), std::vector<int16_t>(a.end() - 2 * 1024, a.end()));
}

}  // namespace
