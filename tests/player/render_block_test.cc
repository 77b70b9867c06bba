// The block render: the elapsed time and read-outs, ticks longer than a
// block, pausing, and the end of a song that does not loop.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "player/output/offline_render.h"
#include "player/output/render.h"
#include "tests/player/sequencer_song.h"

namespace {

using xm::BlockResult;
using xm::Player;
using xm_test::DirectSong;

using Block = xm::OutputBlock;

// The blocks a test renders into, one per read-out entry as in the device buffer.
Block out[xm::BLOCK_COUNT];

// One channel playing a constant looped sample from row 0: every frame it
// sounds is far from 0, so silence and sound are easy to tell apart.
DirectSong steady_song(uint16_t rows, int speed) {
  DirectSong song(1);
  song.speed = speed;
  song.add_pattern(rows);
  song.add_instrument(std::vector<int16_t>(16, 16000), xm::LOOP_FORWARD, 0, 16);
  song.cell(0, 0, 0) = {49, 1, 0, 0, 0};
  return song;
}

struct Rendered {
  std::vector<BlockResult> results;
  std::vector<int16_t> samples;  // left, right, ... of every delivered frame
};

Rendered render(Player& p, int blocks) {
  Rendered r;
  static Block frames;
  for (int i = 0; i < blocks; ++i) {
    BlockResult result = xm::offline_render(p, frames);
    r.results.push_back(result);
    if (result == BlockResult::SONG_ENDED_NOTHING) break;
    r.samples.insert(r.samples.end(), &frames[0][0], &frames[0][0] + 2 * xm::BLOCK_FRAMES);
  }
  return r;
}

TEST(RenderBlock, ElapsedTimeAndPositionOfSixteenBlocks) {
  DirectSong song = steady_song(64, 6);  // 125 BPM: 960 frames a tick, 5,760 a row
  auto p = std::make_unique<Player>();
  song.load(p->module);
  xm::offline_start(*p, 0);
  for (uint32_t k = 0; k < xm::BLOCK_COUNT; ++k) {
    EXPECT_EQ(xm::render_block(*p, out[k]), BlockResult::RENDERED);
    // The last tick begun in block k is ceil(BLOCK_FRAMES (k + 1) / 960) - 1.
    uint32_t last_tick = (xm::BLOCK_FRAMES * (k + 1) + 959) / 960 - 1;
    EXPECT_EQ(p->readout_ring[k].row_order.load(), last_tick / 6) << "block " << k;
  }
  EXPECT_EQ(p->elapsed_ms.load(), 331u);
  EXPECT_EQ(p->next_block, 0u);
}

TEST(RenderBlock, LevelsAreTheMeanMagnitudesOfTheBlock) {
  DirectSong song = steady_song(64, 6);
  song.sample_of(1).panning = 40;  // left louder than right
  auto p = std::make_unique<Player>();
  song.load(p->module);
  xm::offline_start(*p, 0);
  for (int k = 0; k < 2; ++k) {
    xm::render_block(*p, out[k]);
    uint32_t left = 0, right = 0;
    for (const auto& frame : out[k]) {
      left += std::abs(frame[0]);
      right += std::abs(frame[1]);
    }
    EXPECT_EQ(p->readout_ring[k].levels.load(), ((left >> 10) << 16) | (right >> 10)) << "block " << k;
    EXPECT_GT(left, right) << "block " << k;
  }
}

// At 1 BPM a tick lasts 120,000 frames, far longer than a block.
TEST(RenderBlock, TickLongerThanABlockCarriesOver) {
  DirectSong song = steady_song(4, 6);
  song.bpm = 1;
  auto p = std::make_unique<Player>();
  song.load(p->module);
  xm::offline_start(*p, 0);
  static const struct {
    int blocks;
    uint32_t tick_frames_left;
    int32_t tick;
  } cases[] = {
      {1, 120000 - xm::BLOCK_FRAMES, 1},
      {117, 120000 - 117 * xm::BLOCK_FRAMES, 1},
      {118, 2 * 120000 - 118 * xm::BLOCK_FRAMES, 2},
  };
  int rendered = 0;
  for (const auto& c : cases) {
    for (; rendered < c.blocks; ++rendered) xm::render_block(*p, out[0]);
    EXPECT_EQ(p->module.tick_frames_left, c.tick_frames_left) << c.blocks << " blocks";
    EXPECT_EQ(p->module.tick, c.tick) << c.blocks << " blocks";
  }
}

TEST(RenderBlock, PausedBlocksAreSilentAndTheSongStandsStill) {
  DirectSong song = steady_song(64, 6);
  auto p = std::make_unique<Player>();
  song.load(p->module);
  xm::offline_start(*p, 0);
  xm::render_block(*p, out[0]);
  uint32_t row_order = p->readout_ring[0].row_order.load();
  uint32_t elapsed = p->elapsed_ms.load();
  uint32_t left = p->module.tick_frames_left;
  p->readout_ring[1].row_order.store(0xDEAD);
  p->paused.store(1);
  std::fill(&out[1][0][0], &out[1][0][0] + 2 * xm::BLOCK_FRAMES, int16_t{0x5555});
  EXPECT_EQ(xm::render_block(*p, out[1]), BlockResult::RENDERED);
  for (const auto& frame : out[1]) ASSERT_TRUE(frame[0] == 0 && frame[1] == 0);
  EXPECT_EQ(p->readout_ring[1].levels.load(), 0u);
  EXPECT_EQ(p->readout_ring[1].row_order.load(), 0xDEADu) << "left as it was";
  EXPECT_EQ(p->readout_ring[0].row_order.load(), row_order);
  EXPECT_EQ(p->elapsed_ms.load(), elapsed);
  EXPECT_EQ(p->module.tick_frames_left, left);
  EXPECT_EQ(p->next_block, 2u);
}

// A pause only delays the song: the blocks heard around it are the blocks
// heard without it, although the tick boundaries fall elsewhere in them.
TEST(RenderBlock, PauseDelaysTheSongUnchanged) {
  auto make_song = [] {
    DirectSong song = steady_song(8, 3);
    song.cell(0, 2, 0) = {61, 1, 0, 0, 0};
    song.cell(0, 3, 0) = {97, 0, 0, 0, 0};
    song.cell(0, 5, 0) = {56, 1, 0x20, 0, 0};
    return song;
  };
  DirectSong song = make_song();
  auto plain = std::make_unique<Player>();
  song.load(plain->module);
  xm::offline_start(*plain, 0);
  Rendered expected = render(*plain, 24);

  DirectSong again = make_song();
  auto paused = std::make_unique<Player>();
  again.load(paused->module);
  xm::offline_start(*paused, 0);
  Rendered first = render(*paused, 5);
  paused->paused.store(1);
  render(*paused, 3);
  paused->paused.store(0);
  Rendered rest = render(*paused, 19);
  first.samples.insert(first.samples.end(), rest.samples.begin(), rest.samples.end());
  EXPECT_EQ(first.samples, expected.samples);
}

// Without looping the whole song is delivered: the last row to its end, the
// block in which the song ends completed with silence, nothing after it.
TEST(RenderBlock, SongWithoutLoopIsDeliveredWhole) {
  static const struct {
    const char* name;
    uint16_t rows;
    int speed;
    uint32_t frames_per_tick;
    uint32_t song_frames;
  } cases[] = {
      {"end inside a block", 4, 3, 960, 4 * 3 * 960},
      {"end on a block start", 2, 2, xm::BLOCK_FRAMES / 2, 2 * xm::BLOCK_FRAMES},
      {"one row of one tick", 1, 1, 100, 100},
  };
  for (const auto& c : cases) {
    DirectSong song = steady_song(c.rows, c.speed);
    auto p = std::make_unique<Player>();
    song.load(p->module);
    p->module.frames_per_tick = c.frames_per_tick;
    xm::offline_start(*p, xm::FLAG_NO_LOOP);
    Rendered r = render(*p, 40);
    uint32_t blocks = (c.song_frames + xm::BLOCK_FRAMES - 1) / xm::BLOCK_FRAMES;
    bool on_block_start = c.song_frames % xm::BLOCK_FRAMES == 0;
    ASSERT_EQ(r.results.size(), blocks + 1) << c.name;
    EXPECT_EQ(r.results[blocks - 1],
              on_block_start ? BlockResult::RENDERED : BlockResult::SONG_ENDED_AFTER_THIS)
        << c.name;
    EXPECT_EQ(r.results.back(), BlockResult::SONG_ENDED_NOTHING) << c.name;
    ASSERT_EQ(r.samples.size(), 2 * blocks * xm::BLOCK_FRAMES) << c.name;
    // The song sounds to its last frame (after the fade-in) and not after it.
    for (uint32_t f = std::min<uint32_t>(c.song_frames - 1, 128); f < c.song_frames; ++f) {
      ASSERT_NE(r.samples[2 * f], 0) << c.name << ": frame " << f;
    }
    for (uint32_t f = c.song_frames; f < blocks * xm::BLOCK_FRAMES; ++f) {
      ASSERT_EQ(r.samples[2 * f], 0) << c.name << ": frame " << f;
    }
    EXPECT_EQ(p->next_block, blocks % xm::BLOCK_COUNT) << c.name << ": nothing after the end";
    EXPECT_EQ(xm::render_block(*p, out[0]), BlockResult::SONG_ENDED_NOTHING) << c.name << ": stays ended";
  }
}

TEST(RenderBlock, LowestMasterVolumeSilencesEverything) {
  DirectSong song = steady_song(64, 6);
  auto p = std::make_unique<Player>();
  song.load(p->module);
  xm::offline_start(*p, 0);
  p->master_volume.store(1);
  for (int k = 0; k < 4; ++k) {
    xm::render_block(*p, out[k]);
    for (const auto& frame : out[k]) ASSERT_TRUE(frame[0] == 0 && frame[1] == 0) << "block " << k;
    EXPECT_EQ(p->readout_ring[k].levels.load(), 0u);
  }
}

}  // namespace
