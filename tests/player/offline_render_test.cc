// Whole songs written as XM files, loaded and rendered offline: where notes
// start, their pitch, key-off, and opening songs from memory and from files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "player/output/offline_render.h"
#include "player/source/source.h"
#include "tools/module_writers/xm_writer.h"

namespace {

using xm::BlockResult;
using xm::Player;

using Block = int16_t[xm::BLOCK_FRAMES][2];

// One channel and one instrument whose sample is a looped square wave of
// 32 frames (+100, -100 in 8 bits), so every sounding frame is far from 0.
xmw::Song square_song(uint16_t rows, uint16_t speed, uint16_t bpm) {
  xmw::Song song;
  song.channels = 1;
  song.tempo = speed;
  song.bpm = bpm;
  song.orders = {0};
  song.patterns.emplace_back(rows, 1);
  xmw::Instrument& in = song.instruments.emplace_back();
  std::vector<int16_t> square(32, 100);
  for (int i = 16; i < 32; ++i) square[i] = -100;
  xmw::Sample& s = in.samples.emplace_back(xmw::Sample::pcm8(square));
  s.loop_type = 1;
  s.loop_start = 0;
  s.loop_length = 32;
  return song;
}

// Left samples of the first `frames` frames of a song.
std::vector<int16_t> render_left(const std::vector<uint8_t>& file, uint32_t frames, uint32_t flags = 0) {
  auto p = std::make_unique<Player>();
  xm::LoadError why{};
  EXPECT_TRUE(xm::offline_open(*p, file.data(), static_cast<uint32_t>(file.size()), xm::SRC_MEMORY | flags, &why))
      << why.text;
  std::vector<int16_t> left;
  static Block block;
  while (left.size() < frames) {
    if (xm::offline_render(*p, block) == BlockResult::SONG_ENDED_NOTHING) break;
    for (const auto& frame : block) left.push_back(frame[0]);
  }
  xm::offline_close(*p);
  left.resize(frames);
  return left;
}

TEST(OfflineRender, NoteStartsOnItsFrame) {
  static const struct {
    uint16_t speed, bpm;
    int row;
    uint32_t start_frame;
  } cases[] = {
      {3, 125, 5, 5 * 3 * 960},
      {6, 150, 1, 6 * 800},
      {1, 33, 2, 2 * 3636},
  };
  for (const auto& c : cases) {
    xmw::Song song = square_song(8, c.speed, c.bpm);
    song.patterns[0].at(c.row, 0) = {49, 1};
    std::vector<int16_t> left = render_left(xmw::write(song), c.start_frame + 256);
    uint32_t first_sound = 0;
    while (first_sound < left.size() && left[first_sound] == 0) ++first_sound;
    // The gain ramps up from silence; its first step may still round to 0.
    EXPECT_GE(first_sound, c.start_frame) << "row " << c.row << " at " << c.bpm << " BPM";
    EXPECT_LE(first_sound, c.start_frame + 1) << "row " << c.row << " at " << c.bpm << " BPM";
  }
}

// Zero crossings of the square wave over one second give its frequency:
// the sample's playback rate / 32.
TEST(OfflineRender, PitchOfANote) {
  static const struct {
    const char* name;
    bool linear;
    uint8_t note;
    int8_t relative_note, finetune;
    double expected_hz;
  } cases[] = {
      {"linear C-4", true, 49, 0, 0, 8363.0 / 32},
      {"linear C-5", true, 61, 0, 0, 2 * 8363.0 / 32},
      {"linear C-4, relative note -12", true, 49, -12, 0, 8363.0 / 64},
      {"linear C-4, fine-tune +64", true, 49, 0, 64, 8608.0 / 32},
      {"Amiga C-4", false, 49, 0, 0, 8363.0 / 32},
      {"Amiga A-4", false, 58, 0, 0, 14080.0 / 32},
  };
  for (const auto& c : cases) {
    xmw::Song song = square_song(64, 6, 125);
    song.flags = c.linear ? 1 : 0;
    song.instruments[0].samples[0].relative_note = c.relative_note;
    song.instruments[0].samples[0].finetune = c.finetune;
    song.patterns[0].at(0, 0) = {c.note, 1};
    std::vector<int16_t> left = render_left(xmw::write(song), 256 + 48000);
    int crossings = 0;
    for (size_t f = 257; f < left.size(); ++f) crossings += (left[f - 1] < 0) != (left[f] < 0);
    EXPECT_NEAR(crossings / 2.0, c.expected_hz, 1.0) << c.name;
  }
}

// A key-off silences an instrument without volume envelope at once (after
// the 128-frame ramp); one with a sustained envelope sounds on.
TEST(OfflineRender, KeyOff) {
  static const struct {
    const char* name;
    bool envelope;
    bool silent_after;
  } cases[] = {
      {"without envelope", false, true},
      {"with a volume envelope", true, false},
  };
  for (const auto& c : cases) {
    xmw::Song song = square_song(8, 3, 125);
    if (c.envelope) {
      song.instruments[0].volume = {{{0, 64}, {10, 64}}, std::nullopt, 0, 0, 0, 1};
    }
    song.patterns[0].at(0, 0) = {49, 1};
    song.patterns[0].at(2, 0) = {97, 0};
    constexpr uint32_t KEY_OFF = 2 * 3 * 960;
    std::vector<int16_t> left = render_left(xmw::write(song), KEY_OFF + 2048);
    for (uint32_t f = 128; f < KEY_OFF; ++f) ASSERT_NE(left[f], 0) << c.name << ": frame " << f;
    int sounding = 0;
    for (uint32_t f = KEY_OFF + 128; f < left.size(); ++f) sounding += left[f] != 0;
    if (c.silent_after) EXPECT_EQ(sounding, 0) << c.name;
    else EXPECT_GT(sounding, 1800) << c.name;
  }
}

// Notes that start, hand over to the partner voice and stop all ramp their
// gains: no step between neighbouring frames comes near a click.
TEST(OfflineRender, NoteChangesWithoutClicks) {
  xmw::Song song = square_song(8, 2, 125);
  std::vector<int16_t> sine(64);
  for (int i = 0; i < 64; ++i) sine[i] = static_cast<int16_t>(std::lround(120 * std::sin(i * std::numbers::pi / 32)));
  song.instruments[0].samples[0] = xmw::Sample::pcm8(sine);
  song.instruments[0].samples[0].loop_type = 1;
  song.instruments[0].samples[0].loop_length = 64;
  static const uint8_t notes[] = {49, 56, 44, 61, 97, 49, 37, 97};
  for (int row = 0; row < 8; ++row) song.patterns[0].at(row, 0) = {notes[row], uint8_t(notes[row] < 97 ? 1 : 0)};
  std::vector<int16_t> left = render_left(xmw::write(song), 8 * 2 * 960);
  int peak = 0, largest_step = 0;
  for (size_t f = 1; f < left.size(); ++f) {
    peak = std::max(peak, std::abs(int{left[f]}));
    largest_step = std::max(largest_step, std::abs(left[f] - left[f - 1]));
  }
  EXPECT_GT(peak, 5000);
  EXPECT_LT(largest_step, peak / 10) << "peak " << peak;
}

// Memory and file give the same song; two players rendering side by side
// do not disturb each other; a player can be opened again.
TEST(OfflineRender, OpenFromMemoryAndFile) {
  xmw::Song song = square_song(4, 2, 125);
  song.patterns[0].at(0, 0) = {49, 1};
  song.patterns[0].at(1, 0) = {0, 0, 0, 0xE, 0x58};  // E58: writes the sample's fine-tune
  song.patterns[0].at(2, 0) = {56, 1};
  std::vector<uint8_t> file = xmw::write(song);
  std::string path = testing::TempDir() + "offline_render_test.xm";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);

  auto from_memory = std::make_unique<Player>();
  auto from_file = std::make_unique<Player>();
  // Opened twice: the second open closes the first song.
  ASSERT_TRUE(xm::offline_open(*from_file, file.data(), static_cast<uint32_t>(file.size()), xm::SRC_MEMORY));
  ASSERT_TRUE(xm::offline_open(*from_file, path.c_str(), 0, xm::SRC_FILE | xm::FLAG_NO_LOOP));
  ASSERT_TRUE(xm::offline_open(*from_memory, file.data(), static_cast<uint32_t>(file.size()),
                               xm::SRC_MEMORY | xm::FLAG_NO_LOOP));
  static Block a, b;
  int blocks = 0;
  for (;; ++blocks) {
    BlockResult ra = xm::offline_render(*from_memory, a);
    BlockResult rb = xm::offline_render(*from_file, b);
    ASSERT_EQ(ra, rb) << "block " << blocks;
    if (ra == BlockResult::SONG_ENDED_NOTHING) break;
    ASSERT_EQ(0, std::memcmp(a, b, sizeof a)) << "block " << blocks;
    ASSERT_LT(blocks, 100);
  }
  EXPECT_EQ(blocks, 8) << "4 rows of 2 ticks of 960 frames, in whole blocks";
  xm::offline_close(*from_memory);
  xm::offline_close(*from_file);
  EXPECT_EQ(from_file->song_heap, nullptr);
  std::remove(path.c_str());
}

TEST(OfflineRender, FailedOpenLeavesThePlayerClosed) {
  xmw::Song song = square_song(4, 2, 125);
  song.channels = 0;
  std::vector<uint8_t> file = xmw::write(song);
  auto p = std::make_unique<Player>();
  xm::LoadError why{};
  EXPECT_FALSE(xm::offline_open(*p, file.data(), static_cast<uint32_t>(file.size()), xm::SRC_MEMORY, &why));
  EXPECT_EQ(why.failure, xm::LOAD_BAD_CHANNEL_COUNT);
  EXPECT_EQ(p->song_heap, nullptr);
  EXPECT_FALSE(xm::offline_open(*p, "/nonexistent/song.xm", 0, xm::SRC_FILE, &why));
  EXPECT_EQ(why.failure, xm::LOAD_NO_SOURCE);
}

TEST(OfflineRender, StartPausedRendersSilence) {
  xmw::Song song = square_song(4, 2, 125);
  song.patterns[0].at(0, 0) = {49, 1};
  std::vector<uint8_t> file = xmw::write(song);
  std::vector<int16_t> left = render_left(file, 4096, xm::FLAG_START_PAUSED);
  for (size_t f = 0; f < left.size(); ++f) ASSERT_EQ(left[f], 0) << "frame " << f;
}

}  // namespace
