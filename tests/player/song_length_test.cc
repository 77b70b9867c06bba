// One pass of a song: player_render_length and FLAG_ONE_PASS on songs that
// jump back, break to an earlier order, loop, delay, jump to themselves or
// end - each checked against the plain sequencer of a looping render - and
// the bound on modules that would take too long to measure.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "player/output/offline_render.h"
#include "player/model/channel.h"
#include "player/sequencer/sequencer.h"
#include "player/source/source.h"
#include "tools/module_writers/xm_writer.h"
#include "xmplayer_render.h"

namespace {

constexpr uint64_t TICK = 960;  // frames per tick at 125 BPM

struct RenderCloser {
  void operator()(PlayerRender* r) const { player_render_close(r); }
};
using RenderPtr = std::unique_ptr<PlayerRender, RenderCloser>;

RenderPtr open(const std::vector<uint8_t>& file, uint32_t flags) {
  char error[PLAYER_ERROR_BYTES] = "";
  RenderPtr r(player_render_open(file.data(), static_cast<uint32_t>(file.size()), SRC_MEMORY | flags, error,
                                 sizeof error));
  EXPECT_TRUE(r) << error;
  return r;
}

// `orders` orders of `rows` rows each (pattern n at order n), one channel
// more than the effects need, speed 3 at 125 BPM: a row is 3 ticks.
xmw::Song plain_song(int orders, uint16_t rows) {
  xmw::Song song;
  song.channels = 2;
  song.tempo = 3;
  song.bpm = 125;
  for (int o = 0; o < orders; ++o) {
    song.orders.push_back(static_cast<uint8_t>(o));
    song.patterns.emplace_back(rows, 2);
  }
  xmw::Instrument& in = song.instruments.emplace_back();
  xmw::Sample& s = in.samples.emplace_back(xmw::Sample::pcm8(std::vector<int16_t>(64, 90)));
  s.loop_type = 1;
  s.loop_length = 64;
  song.patterns[0].at(0, 1) = {49, 1};  // a tone that sounds throughout
  return song;
}

void effect(xmw::Song& song, int order, int row, int channel, uint8_t type, uint8_t param) {
  xmw::Cell& c = song.patterns[order].at(row, channel);
  c.effect = type;
  c.param = param;
}

// What the real sequencer of a looping render does, row start by row start.
struct RowStart {
  uint64_t frame;
  int order, row;
  std::string counters;  // every channel's loop counter, and its loop row while it runs
};

std::vector<RowStart> plain_row_starts(const std::vector<uint8_t>& file, uint64_t frames) {
  auto p = std::make_unique<xm::Player>();
  EXPECT_TRUE(xm::offline_open(*p, file.data(), static_cast<uint32_t>(file.size()), xm::SRC_MEMORY));
  xm::Module& m = p->module;
  std::vector<RowStart> starts;
  uint64_t at = 0;
  while (at <= frames) {
    bool row_start = m.tick == 0;
    std::string counters;
    for (uint32_t c = 0; c < m.channel_count; ++c) {
      counters += std::to_string(m.channels[c].loop_count) + ":" +
                  std::to_string(m.channels[c].loop_count ? m.channels[c].loop_row : 0) + " ";
    }
    uint32_t n = xm::sequencer_tick(m, false);
    if (row_start) starts.push_back({at, m.current_order, m.current_row, counters});
    at += n;
  }
  xm::offline_close(*p);
  return starts;
}

// Samples of a render until it ends or `frames` frames are there.
std::vector<int16_t> render_all(PlayerRender* r, uint64_t frames) {
  std::vector<int16_t> out;
  std::vector<int16_t> chunk(2 * 4096);
  while (out.size() < 2 * frames) {
    uint32_t got = player_render_frames(r, chunk.data(), 4096);
    out.insert(out.end(), chunk.begin(), chunk.begin() + 2 * got);
    if (got < 4096) break;
  }
  return out;
}

struct Case {
  const char* name;
  xmw::Song song;
  int ending;
  uint64_t pass_frames, later_pass_frames;
  uint32_t loop_order, loop_row;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  {
    xmw::Song s = plain_song(2, 8);
    effect(s, 1, 7, 0, 0xB, 0x00);
    out.push_back({"jump back to order 0", s, RENDER_SONG_REPEATS, 16 * 3 * TICK, 16 * 3 * TICK, 0, 0});
  }
  {
    // B01 with D04: order 1, row 4; the further passes skip order 0 and rows 0-3.
    xmw::Song s = plain_song(3, 8);
    effect(s, 2, 3, 0, 0xB, 0x01);
    effect(s, 2, 3, 1, 0xD, 0x04);
    out.push_back({"break to an earlier order", s, RENDER_SONG_REPEATS, 20 * 3 * TICK, 8 * 3 * TICK, 1, 4});
  }
  {
    // A break on the last order goes on at order 0.
    xmw::Song s = plain_song(2, 8);
    effect(s, 1, 5, 0, 0xD, 0x02);
    out.push_back({"break past the last order", s, RENDER_SONG_REPEATS, 14 * 3 * TICK, 12 * 3 * TICK, 0, 2});
  }
  {
    // Rows 2-3 three times, then back to order 0: 12 rows, and the loop's
    // counter is back at 0 when the song returns, so the pass ends there.
    xmw::Song s = plain_song(1, 8);
    effect(s, 0, 2, 0, 0xE, 0x60);
    effect(s, 0, 3, 0, 0xE, 0x62);
    effect(s, 0, 7, 0, 0xB, 0x00);
    out.push_back({"pattern loop, then jump back", s, RENDER_SONG_REPEATS, 12 * 3 * TICK, 12 * 3 * TICK, 0, 0});
  }
  {
    // Speed 6 from order 1, and a delay of 2 rows on the jump row (6 + 12
    // ticks): the first pass has order 0 at speed 3, the later ones at 6.
    xmw::Song s = plain_song(2, 8);
    effect(s, 1, 0, 0, 0xF, 0x06);
    effect(s, 1, 7, 0, 0xB, 0x00);
    effect(s, 1, 7, 1, 0xE, 0xE2);
    out.push_back({"jump with a pattern delay", s, RENDER_SONG_REPEATS, (8 * 3 + 7 * 6 + 18) * TICK,
                   (8 * 6 + 7 * 6 + 18) * TICK, 0, 0});
  }
  {
    xmw::Song s = plain_song(1, 4);
    effect(s, 0, 0, 0, 0xB, 0x00);
    out.push_back({"a row that jumps to itself", s, RENDER_SONG_REPEATS, 3 * TICK, 3 * TICK, 0, 0});
  }
  {
    // Tempo 250 halves the ticks from row 1 of order 1 on; that order jumps to itself.
    xmw::Song s = plain_song(2, 8);
    effect(s, 1, 1, 0, 0xF, 250);
    effect(s, 1, 2, 0, 0xB, 0x01);
    out.push_back({"an order that jumps to itself", s, RENDER_SONG_REPEATS, (9 * 3 * TICK) + 2 * 3 * TICK / 2,
                   3 * TICK / 2 + 2 * 3 * TICK / 2, 1, 0});
  }
  {
    // Shaped like a real song that returns to its second order: BPM 140 from order 1 (a tick is
    // 120000 / 140 = 857 frames, rounded down), speed 5 from order 2, which jumps back to order 1.
    constexpr uint64_t TICK_140 = 857;
    xmw::Song s = plain_song(3, 8);
    effect(s, 1, 0, 0, 0xF, 140);
    effect(s, 2, 0, 0, 0xF, 0x05);
    effect(s, 2, 7, 0, 0xB, 0x01);
    out.push_back({"tempo changes, then back to order 1", s, RENDER_SONG_REPEATS,
                   8 * 3 * TICK + 8 * 3 * TICK_140 + 8 * 5 * TICK_140, 2 * 8 * 5 * TICK_140, 1, 0});
  }
  {
    xmw::Song s = plain_song(3, 8);
    s.restart = 1;
    effect(s, 0, 2, 0, 0xF, 0x00);  // speed 0: one tick a row
    out.push_back({"reaches its end", s, RENDER_SONG_ENDS, (6 + 6 + 16) * TICK, 16 * TICK, 0, 0});
  }
  return out;
}

TEST(SongLength, OnePassOfSongsThatJumpBackOrEnd) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = xmw::write(c.song);
    RenderPtr r = open(file, 0);
    PlayerSongLength len;
    EXPECT_EQ(player_render_length(r.get(), &len), c.ending);
    EXPECT_EQ(len.ending, static_cast<uint32_t>(c.ending));
    EXPECT_EQ(len.pass_frames, c.pass_frames);
    EXPECT_EQ(len.later_pass_frames, c.later_pass_frames);
    EXPECT_EQ(len.loop_order, c.loop_order);
    EXPECT_EQ(len.loop_row, c.loop_row);

    // The plain sequencer: the row start at pass_frames is the first to
    // repeat a state, and the next repeat of it comes later_pass_frames on.
    std::vector<RowStart> starts = plain_row_starts(file, c.pass_frames + c.later_pass_frames);
    std::set<std::tuple<int, int, std::string>> seen;
    const RowStart* first_repeat = nullptr;
    for (const RowStart& s : starts) {
      if (!seen.insert({s.order, s.row, s.counters}).second) {
        first_repeat = &s;
        break;
      }
    }
    if (c.ending == RENDER_SONG_REPEATS) {
      ASSERT_NE(first_repeat, nullptr);
      EXPECT_EQ(first_repeat->frame, c.pass_frames);
      EXPECT_EQ(first_repeat->order, static_cast<int>(c.loop_order));
      EXPECT_EQ(first_repeat->row, static_cast<int>(c.loop_row));
      const RowStart& again = starts.back();
      EXPECT_EQ(again.frame, c.pass_frames + c.later_pass_frames);
      EXPECT_EQ(std::tie(again.order, again.row, again.counters),
                std::tie(first_repeat->order, first_repeat->row, first_repeat->counters));
    } else {
      // A looping render goes on at the restart position after pass_frames.
      auto restart = std::find_if(starts.begin(), starts.end(), [&](const RowStart& s) { return s.frame == c.pass_frames; });
      ASSERT_NE(restart, starts.end());
      EXPECT_EQ(restart->order, c.song.restart);
      EXPECT_EQ(restart->row, 0);
    }

    // Rendered with FLAG_ONE_PASS: the looping render's samples up to the
    // end of the pass, silence to the end of that block, then nothing.
    RenderPtr looping = open(file, 0);
    std::vector<int16_t> plain = render_all(looping.get(), c.pass_frames + 4096);
    RenderPtr one = open(file, FLAG_ONE_PASS);
    std::vector<int16_t> pass = render_all(one.get(), c.pass_frames + 4096);
    ASSERT_EQ(pass.size(), 2 * ((c.pass_frames + xm::BLOCK_FRAMES - 1) / xm::BLOCK_FRAMES * xm::BLOCK_FRAMES));
    EXPECT_TRUE(std::equal(pass.begin(), pass.begin() + 2 * c.pass_frames, plain.begin()));
    EXPECT_NE(pass[2 * c.pass_frames - 1], 0) << "the last frame of the pass sounds";
    EXPECT_TRUE(std::all_of(pass.begin() + 2 * c.pass_frames, pass.end(), [](int16_t v) { return v == 0; }));
  }
}

TEST(SongLength, DoesNotDisturbTheRender) {
  xmw::Song s = plain_song(2, 8);
  effect(s, 1, 7, 0, 0xB, 0x00);
  std::vector<uint8_t> file = xmw::write(s);
  RenderPtr measured = open(file, FLAG_ONE_PASS);
  RenderPtr untouched = open(file, FLAG_ONE_PASS);
  std::vector<int16_t> a(2 * 5000), b(2 * 5000);
  ASSERT_EQ(player_render_frames(measured.get(), a.data(), 5000), 5000u);
  ASSERT_EQ(player_render_frames(untouched.get(), b.data(), 5000), 5000u);
  PlayerSongLength len, again;
  player_render_length(measured.get(), &len);
  uint64_t frames = 0;
  EXPECT_EQ(player_render_measure(measured.get(), 1, UINT64_MAX, &frames), RENDER_SONG_REPEATS);
  player_render_length(measured.get(), &again);
  EXPECT_EQ(std::memcmp(&len, &again, sizeof len), 0);
  EXPECT_EQ(render_all(measured.get(), UINT64_MAX), render_all(untouched.get(), UINT64_MAX));

  PlayerSongLength none;
  EXPECT_EQ(player_render_length(nullptr, &none), RENDER_SONG_TOO_LONG);
  EXPECT_EQ(none.pass_frames, 0u);
}

// Nested loops whose counters multiply into more row states than the budget
// allows, at the shortest rows and ticks: measured as too long, and a render
// of one pass plays on as with FLAG_NO_LOOP.
TEST(SongLength, TooLongToMeasure) {
  xmw::Song s = plain_song(1, 16);
  s.channels = 9;
  s.bpm = 0xFFFF;
  s.patterns[0] = xmw::Pattern(16, 9);
  for (int c = 0; c < 8; ++c) {
    effect(s, 0, c, c, 0xE, 0x60);
    effect(s, 0, 15 - c, c, 0xE, 0x6F);
  }
  effect(s, 0, 15, 8, 0xB, 0x00);
  std::vector<uint8_t> file = xmw::write(s);
  RenderPtr r = open(file, FLAG_ONE_PASS);
  PlayerSongLength len;
  EXPECT_EQ(player_render_length(r.get(), &len), RENDER_SONG_TOO_LONG);
  EXPECT_EQ(len.pass_frames, 0u);
  uint64_t frames = 0;
  EXPECT_EQ(player_render_measure(r.get(), 1, UINT64_MAX, &frames), RENDER_SONG_TOO_LONG);
  std::vector<int16_t> some(2 * 4096);
  EXPECT_EQ(player_render_frames(r.get(), some.data(), 4096), 4096u);
}

}  // namespace
