// Renders at output rates other than 48 kHz: a tone keeps its pitch and a song its
// length, and the rate can only be chosen before the first frame.
#include <cmath>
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

RenderPtr open_at(const std::vector<uint8_t>& file, uint32_t flags, uint32_t rate) {
  char error[PLAYER_ERROR_BYTES] = "";
  RenderPtr r(player_render_open(file.data(), static_cast<uint32_t>(file.size()), SRC_MEMORY | flags, error,
                                 sizeof error));
  EXPECT_TRUE(r) << error;
  if (r) {
    EXPECT_EQ(player_render_set_rate(r.get(), rate), 1) << rate;
  }
  return r;
}

std::vector<int16_t> render_frames(PlayerRender* r, uint32_t frames) {
  std::vector<int16_t> out(2 * size_t{frames});
  EXPECT_EQ(player_render_frames(r, out.data(), frames), frames);
  return out;
}

// One cycle of a sine in 32 frames, looped: C-4 plays the sample at 8,363 Hz
// (linear table), so the tone is 8363 / 32 Hz.
constexpr uint32_t CYCLE_FRAMES = 32;
constexpr double TONE_HZ = 8363.0 / CYCLE_FRAMES;

std::vector<uint8_t> tone_song() {
  xmw::Song song;
  song.channels = 1;
  song.orders = {0};
  song.patterns.emplace_back(16, 1).at(0, 0) = {49, 1};
  std::vector<int16_t> sine(CYCLE_FRAMES);
  for (uint32_t i = 0; i < CYCLE_FRAMES; ++i)
    sine[i] = static_cast<int16_t>(std::lround(20000 * std::sin(2 * M_PI * (i + 0.5) / CYCLE_FRAMES)));
  xmw::Sample& s = song.instruments.emplace_back().samples.emplace_back(xmw::Sample::pcm16(sine));
  s.loop_type = 1;
  s.loop_length = CYCLE_FRAMES;
  return xmw::write(song);
}

// The frequency of the left channel from its rising zero crossings, each
// placed between its two frames by linear interpolation.
double measured_hz(const std::vector<int16_t>& frames, uint32_t rate) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = 1; i < frames.size() / 2; ++i) {
    double a = frames[2 * (i - 1)], b = frames[2 * i];
    if (a < 0 && b >= 0) {
      double at = static_cast<double>(i - 1) + a / (a - b);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * rate / (last - first);
}

TEST(RenderRate, ATonePlaysAtItsPitchAtEveryRate) {
  const std::vector<uint8_t> file = tone_song();
  for (uint32_t rate : {8000u, 44100u, 48000u, 96000u, 192000u}) {
    RenderPtr r = open_at(file, 0, rate);
    EXPECT_EQ(player_render_rate(r.get()), rate);
    const double hz = measured_hz(render_frames(r.get(), rate), rate);  // one second
    EXPECT_NEAR(hz, TONE_HZ, TONE_HZ * 1e-4) << rate << " frames per second";
  }
}

// Tempo changes on rows 4, 8 and 12, a speed change on row 6; played twice,
// the second time from where the first left the tempo and speed.
std::vector<uint8_t> tempo_song() {
  xmw::Song song;
  song.channels = 2;
  song.tempo = 3;
  song.orders = {0, 0};
  xmw::Pattern& p = song.patterns.emplace_back(16, 2);
  p.at(0, 0) = {49, 1};
  p.at(4, 1) = {.effect = 0xF, .param = 77};
  p.at(6, 1) = {.effect = 0xF, .param = 5};
  p.at(8, 1) = {.effect = 0xF, .param = 33};
  p.at(12, 1) = {.effect = 0xF, .param = 255};
  song.instruments.emplace_back().samples.push_back(xmw::Sample::pcm8(std::vector<int16_t>(64, 90)));
  return xmw::write(song);
}

// The ticks of tempo_song at each tempo, in order; a tick lasts 2.5 s / BPM.
struct TempoRun {
  uint32_t ticks;
  uint32_t bpm;
};
constexpr TempoRun TEMPO_SONG_RUNS[] = {{4 * 3, 125}, {2 * 3 + 2 * 5, 77}, {4 * 5, 33}, {4 * 5, 255},
                                        {4 * 5, 255}, {4 * 5, 77},         {4 * 5, 33}, {4 * 5, 255}};

TEST(RenderRate, ASongLastsAsLongAtEveryRateToAFramePerTick) {
  const std::vector<uint8_t> file = tempo_song();
  double seconds = 0;
  uint32_t ticks = 0;
  for (const TempoRun& run : TEMPO_SONG_RUNS) {
    seconds += run.ticks * 2.5 / run.bpm;
    ticks += run.ticks;
  }
  for (uint32_t rate : {8000u, 44100u, 48000u, 96000u, 192000u}) {
    SCOPED_TRACE(testing::Message() << rate << " frames per second");
    RenderPtr r = open_at(file, 0, rate);
    PlayerSongLength length{};
    ASSERT_EQ(player_render_length(r.get(), &length), RENDER_SONG_ENDS);
    // Each tick is cut to whole frames, so the song may end up to a frame per tick early.
    const double exact = seconds * rate;
    EXPECT_LE(static_cast<double>(length.pass_frames), exact);
    EXPECT_GT(static_cast<double>(length.pass_frames), exact - ticks);
    uint64_t measured = 0;
    EXPECT_EQ(player_render_measure(r.get(), 1, UINT64_MAX, &measured), RENDER_SONG_ENDS);
    EXPECT_EQ(measured, length.pass_frames);

    // The render itself ends there: after the pass, only the rest of its block.
    RenderPtr once = open_at(file, FLAG_ONE_PASS, rate);
    std::vector<int16_t> all(2 * (length.pass_frames + XMPLAYER_BLOCK_FRAMES));
    uint32_t got = player_render_frames(once.get(), all.data(), static_cast<uint32_t>(all.size() / 2));
    EXPECT_EQ(got, (length.pass_frames + XMPLAYER_BLOCK_FRAMES - 1) / XMPLAYER_BLOCK_FRAMES * XMPLAYER_BLOCK_FRAMES);
  }
}

TEST(RenderRate, TheRateIsChosenBeforeTheFirstFrameWithinItsRange) {
  const std::vector<uint8_t> file = tone_song();
  RenderPtr chosen = open_at(file, 0, 48000);
  char error[PLAYER_ERROR_BYTES] = "";
  RenderPtr plain(player_render_open(file.data(), static_cast<uint32_t>(file.size()), SRC_MEMORY, error, sizeof error));
  EXPECT_EQ(player_render_rate(plain.get()), 48000u) << "the default";
  EXPECT_EQ(render_frames(chosen.get(), 5000), render_frames(plain.get(), 5000)) << "48 kHz chosen is the default";

  static const struct {
    uint32_t rate;
    int taken;
  } cases[] = {{7999, 0}, {8000, 1}, {192000, 1}, {192001, 0}, {0, 0}, {UINT32_MAX, 0}};
  for (const auto& c : cases) {
    RenderPtr r(player_render_open(file.data(), static_cast<uint32_t>(file.size()), SRC_MEMORY, error, sizeof error));
    EXPECT_EQ(player_render_set_rate(r.get(), c.rate), c.taken) << c.rate;
    EXPECT_EQ(player_render_rate(r.get()), c.taken ? c.rate : 48000u) << c.rate;
  }
  EXPECT_EQ(player_render_set_rate(plain.get(), 44100), 0) << "after frames were rendered";
  EXPECT_EQ(player_render_rate(plain.get()), 48000u);
  EXPECT_EQ(player_render_set_rate(nullptr, 44100), 0);
  EXPECT_EQ(player_render_rate(nullptr), 0u);
}

}  // namespace
