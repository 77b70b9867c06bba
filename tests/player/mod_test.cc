// MOD modules: the header variants, samples and cuts through the loader, the
// render of a MOD against the same song written as XM, and each behaviour in
// which a MOD song plays differently from an XM song.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "player/loader/loader.h"
#include "player/model/channel.h"
#include "player/sequencer/sequencer.h"
#include "player/model/voice.h"
#include "player/output/offline_render.h"
#include "tests/support/load_song.h"
#include "tools/module_writers/mod_writer.h"
#include "tools/module_writers/xm_writer.h"
#include "xmplayer_render.h"

namespace {

constexpr int C3 = 36, C4 = 48, E4 = 52, G4 = 55;  // notes 0..95

std::vector<int8_t> saw(size_t frames) {
  std::vector<int8_t> data(frames);
  for (size_t i = 0; i < frames; ++i) data[i] = static_cast<int8_t>(int(i * 7 % 200) - 100);
  return data;
}

// `channels` channels, one pattern, sample 1 (64 frames) and sample 2
// (256 frames, looped over its second half); on row 1 the last channel
// plays C-4 with sample 2 and sets volume 32.
modw::Song small_mod(const std::string& signature, int channels) {
  modw::Song song;
  song.signature = signature;
  song.orders = {0};
  modw::Pattern& p = song.patterns.emplace_back(modw::Pattern(channels));
  p.at(0, 0) = {modw::note_period(C4), 1, 0, 0};
  p.at(1, channels - 1) = {modw::note_period(C4), 2, 0xC, 32};
  song.samples.push_back(modw::make_sample(saw(64)));
  song.samples.push_back(modw::make_sample(saw(256), 64, 64));
  return song;
}

TEST(ModHeader, SignaturesChannelCountsAndOldModules) {
  modw::Song old_module = small_mod("", 4);
  old_module.sample_slots = 15;
  modw::Song old_odd_note = old_module;
  old_odd_note.patterns[0].at(5, 2).period = 40;  // no Soundtracker wrote it
  modw::Song no_orders = small_mod("M.K.", 4);
  no_orders.song_length = 0;
  static const struct {
    const char* name;
    modw::Song song;
    uint32_t channels;  // 0: the load fails
    const char* format_or_error;
    xm::LoadFailure failure;
  } cases[] = {
      {"M.K.", small_mod("M.K.", 4), 4, "MOD (M.K.)", xm::LOAD_OK},
      {"M!K!", small_mod("M!K!", 4), 4, "MOD (M!K!)", xm::LOAD_OK},
      {"FLT4", small_mod("FLT4", 4), 4, "MOD (FLT4)", xm::LOAD_OK},
      {"4CHN", small_mod("4CHN", 4), 4, "MOD (4CHN)", xm::LOAD_OK},
      {"6CHN", small_mod("6CHN", 6), 6, "MOD (6CHN)", xm::LOAD_OK},
      {"8CHN", small_mod("8CHN", 8), 8, "MOD (8CHN)", xm::LOAD_OK},
      {"FLT8 halves", small_mod("FLT8", 8), 8, "MOD (FLT8)", xm::LOAD_OK},
      {"10CH", small_mod("10CH", 10), 10, "MOD (10CH)", xm::LOAD_OK},
      {"16CN", small_mod("16CN", 16), 16, "MOD (16CN)", xm::LOAD_OK},
      {"32CH", small_mod("32CH", 32), 32, "MOD (32CH)", xm::LOAD_OK},
      {"15 samples", old_module, 4, "MOD (no signature)", xm::LOAD_OK},
      {"33CH", small_mod("33CH", 4), 0, "MOD signature \"33CH\": 33 channels (must be 1..32)",
       xm::LOAD_BAD_CHANNEL_COUNT},
      {"0CHN", small_mod("0CHN", 4), 0, "MOD signature \"0CHN\": 0 channels (must be 1..32)",
       xm::LOAD_BAD_CHANNEL_COUNT},
      {"unknown signature", small_mod("ABCD", 4), 0,
       "not an XM or MOD module (no \"Extended Module: \" at its start, no MOD signature)", xm::LOAD_NOT_A_MODULE},
      {"15 samples, odd period", old_odd_note, 0,
       "no MOD signature, and pattern 0 (row 5, channel 3) is not one of a 15-sample MOD", xm::LOAD_NOT_A_MODULE},
      {"song length 0", no_orders, 0, "song length 0 (must be 1..128)", xm::LOAD_BAD_SONG_LENGTH},
  };
  for (const auto& c : cases) {
    LoadedSong loaded;
    loaded.load(modw::write(c.song));
    if (c.channels == 0) {
      EXPECT_EQ(loaded.result, 0u) << c.name;
      EXPECT_EQ(loaded.error.failure, c.failure) << c.name;
      EXPECT_STREQ(loaded.error.text, c.format_or_error) << c.name;
      continue;
    }
    ASSERT_EQ(loaded.result, 1u) << c.name << ": " << loaded.error.text;
    const xm::Module& m = loaded.m;
    EXPECT_STREQ(m.format_name, c.format_or_error) << c.name;
    EXPECT_EQ(m.channel_count, c.channels) << c.name;
    EXPECT_EQ(m.instrument_count, c.song.sample_slots) << c.name;
    EXPECT_EQ(m.flags, 0) << c.name;  // the Amiga table
    EXPECT_EQ(m.default_tempo, 6) << c.name;
    EXPECT_EQ(m.default_bpm, 125) << c.name;
    // The last channel's cell, wherever the layout stores it.
    const xm::Cell& cell = m.patterns[0].cells[1 * c.channels + c.channels - 1];
    EXPECT_EQ(cell.note, C4 + 1) << c.name;
    EXPECT_EQ(cell.instrument, 2) << c.name;
    EXPECT_EQ(cell.effect, 0xC) << c.name;
    EXPECT_EQ(cell.param, 32) << c.name;
    EXPECT_EQ(m.patterns[0].cells[0].note, C4 + 1) << c.name;
    EXPECT_EQ(m.patterns[0].cells[0].instrument, 1) << c.name;
  }
}

TEST(ModHeader, PeriodsBecomeTheNearestNote) {
  for (int n = 24; n <= 83; ++n) {
    modw::Song song = small_mod("M.K.", 4);
    song.patterns[0].at(0, 0).period = modw::note_period(n);
    LoadedSong loaded;
    ASSERT_EQ(loaded.load(modw::write(song)), 1u);
    EXPECT_EQ(loaded.m.patterns[0].cells[0].note, n + 1) << "period " << modw::note_period(n);
  }
  static const struct {
    uint16_t period;
    uint8_t note;
  } off_table[] = {{430, C4 + 1}, {416, C4 + 1}, {415, C4 + 2}, {4095, 10}, {1, 96}};
  for (const auto& c : off_table) {
    modw::Song song = small_mod("M.K.", 4);
    song.patterns[0].at(0, 0).period = c.period;
    LoadedSong loaded;
    ASSERT_EQ(loaded.load(modw::write(song)), 1u);
    EXPECT_EQ(loaded.m.patterns[0].cells[0].note, c.note) << "period " << c.period;
  }
}

TEST(ModSamples, HeaderFieldsLoopsAndPlainData) {
  modw::Song song = small_mod("M.K.", 4);
  song.samples = {
      modw::make_sample({0, 10, -10, 127, -128, 1}),
      modw::make_sample(saw(100), 10, 40),  // loop past the end: cut
      modw::make_sample(saw(100), 10, 1),   // one word: no loop
      modw::make_sample(saw(100), 60, 20),  // starts past the end: none
  };
  song.samples[0].finetune = 0x0F;  // -1
  song.samples[0].volume = 80;      // above 64
  song.samples[1].finetune = 7;
  // Names are kept as stored, an empty slot's too: authors write messages there.
  song.title = "mod title";
  song.samples[0].name = "by someone";
  song.samples.push_back(modw::make_sample({}));
  song.samples.back().name = "greetings";
  LoadedSong loaded;
  ASSERT_EQ(loaded.load(modw::write(song)), 1u) << loaded.error.text;
  const xm::Sample& a = *loaded.m.instruments[0].samples[0];
  EXPECT_EQ(a.finetune, -16);
  EXPECT_EQ(a.volume, 64);
  const int16_t plain[] = {0, 2560, -2560, 32512, -32768, 256};
  for (int j = 0; j < 6; ++j) EXPECT_EQ(a.data[j], plain[j]) << j;
  static const struct {
    int slot;
    int8_t finetune;
    uint8_t loop_type;
    uint32_t loop_start, loop_length;
  } loops[] = {{1, 112, xm::LOOP_FORWARD, 20, 80}, {2, 0, xm::LOOP_NONE, 0, 100}, {3, 0, xm::LOOP_NONE, 0, 100}};
  for (const auto& c : loops) {
    const xm::Sample& s = *loaded.m.instruments[c.slot].samples[0];
    EXPECT_EQ(s.length, 100u) << c.slot;
    EXPECT_EQ(s.finetune, c.finetune) << c.slot;
    EXPECT_EQ(s.loop_type, c.loop_type) << c.slot;
    EXPECT_EQ(s.loop_start, c.loop_start) << c.slot;
    EXPECT_EQ(s.loop_length, c.loop_length) << c.slot;
  }
  EXPECT_EQ(loaded.m.instruments[4].samples[0], nullptr);  // an empty slot
  EXPECT_EQ(std::string(loaded.m.module_name, 9), "mod title");
  EXPECT_EQ(std::string(loaded.m.instruments[0].name, 10), "by someone");
  EXPECT_EQ(std::string(a.name, 10), "by someone");
  EXPECT_EQ(std::string(loaded.m.instruments[4].name, 9), "greetings");
}

// Cut anywhere after the header the module loads with a warning: the rows
// that arrived whole play, the rest of a cut pattern, the later patterns
// and the samples not read whole are empty. The memory bound holds at every cut.
TEST(ModCut, EveryCut) {
  modw::Song song = small_mod("M.K.", 4);
  song.orders = {0, 1};
  song.patterns.push_back(song.patterns[0]);
  std::vector<uint8_t> file = modw::write(song);
  constexpr size_t ROW_BYTES = 4 * 4, PATTERN_BYTES = 64 * ROW_BYTES;
  size_t samples_at = 1084 + 2 * PATTERN_BYTES;
  LoadedSong cut;
  for (size_t kept = 0; kept <= file.size(); ++kept) {
    uint32_t want = kept >= 1084 ? 1 : 0;
    ASSERT_EQ(cut.load(file, kept), want) << "cut at " << kept << ": " << cut.error.text;
    ASSERT_LE(cut.heap_used(), xm::load_memory_bound(kept)) << "cut at " << kept;
    if (!want) {
      ASSERT_EQ(cut.error.failure, xm::LOAD_NOT_A_MODULE) << "cut at " << kept;
      continue;
    }
    ASSERT_EQ(cut.error.warning[0] != '\0', kept < file.size()) << "cut at " << kept;
    ASSERT_EQ(cut.m.pattern_count, 2u) << "cut at " << kept;
  }

  // Half of row 1 of the second pattern: its row 0 plays, row 1 is empty, no sample is there.
  ASSERT_EQ(cut.load(file, 1084 + PATTERN_BYTES + ROW_BYTES + 8), 1u);
  EXPECT_STREQ(cut.error.warning,
               "cut short inside pattern 1 at row 1; later rows are empty and no sample is there");
  const xm::Pattern& second = cut.m.patterns[1];
  ASSERT_EQ(second.row_count, 64u);
  EXPECT_EQ(second.cells[0].note, C4 + 1);
  EXPECT_EQ(second.cells[1 * 4 + 3].note, 0);
  EXPECT_EQ(cut.m.patterns[0].cells[1 * 4 + 3].note, C4 + 1);
  EXPECT_EQ(cut.m.instruments[0].samples[0], nullptr);
  // The song still lasts its two patterns.
  PlayerRender* r = player_render_open(file.data(), static_cast<uint32_t>(1084 + PATTERN_BYTES + 20), SRC_MEMORY,
                                       nullptr, 0);
  ASSERT_NE(r, nullptr);
  PlayerSongLength length{};
  EXPECT_EQ(player_render_length(r, &length), RENDER_SONG_ENDS);
  EXPECT_EQ(length.pass_frames, 2u * 64 * 6 * 960);
  player_render_close(r);

  cut.load(file, samples_at + 10);
  EXPECT_STREQ(cut.error.warning, "cut short inside sample 1; the rest is silent");
  ASSERT_NE(cut.m.instruments[0].samples[0], nullptr);
  EXPECT_EQ(cut.m.instruments[0].samples[0]->data[20], 0);
  EXPECT_EQ(cut.m.instruments[1].samples[0], nullptr);
}

// ---- playback ----

std::vector<int16_t> render(const void* source, uint32_t size, uint32_t kind, uint32_t frames) {
  char error[PLAYER_ERROR_BYTES] = "";
  PlayerRender* r = player_render_open(source, size, kind | FLAG_NO_LOOP, error, sizeof error);
  EXPECT_NE(r, nullptr) << error;
  std::vector<int16_t> out(2 * size_t{frames});
  if (r) out.resize(2 * size_t{player_render_frames(r, out.data(), frames)});
  player_render_close(r);
  return out;
}

// The first `frames` frames of a song rendered offline, played by `rules`
// instead of its format's own when given.
std::vector<int16_t> render_offline(const std::vector<uint8_t>& file, const xm::FormatRules* rules, uint32_t frames) {
  auto p = std::make_unique<xm::Player>();
  xm::LoadError why{};
  EXPECT_TRUE(xm::offline_open(*p, file.data(), static_cast<uint32_t>(file.size()), SRC_MEMORY | FLAG_NO_LOOP, &why))
      << why.text;
  if (rules) {
    p->module.rules = rules;
    xm::song_restart(p->module);  // the channels as these rules start them
  }
  std::vector<int16_t> out;
  xm::OutputBlock block;
  while (out.size() < 2 * size_t{frames} && xm::offline_render(*p, block) != xm::BlockResult::SONG_ENDED_NOTHING)
    out.insert(out.end(), &block[0][0], &block[0][0] + 2 * xm::BLOCK_FRAMES);
  xm::offline_close(*p);
  out.resize(std::min(out.size(), 2 * size_t{frames}));
  return out;
}

// A song whose semantics agree in both formats: each channel plays its own
// sample, so the XM instrument's panning can stand for the MOD channel's,
// and the XM song played by the MOD's rules sounds the same.
TEST(ModRender, SameAsTheSongWrittenAsXm) {
  struct Note {
    int row, channel, note;  // note -1: none
    uint8_t effect, param;
    bool instrument = true;
  };
  const Note notes[] = {
      {0, 0, C4, 0xF, 3},     {0, 1, E4, 0x0, 0x37},  {0, 2, G4, 0xC, 40},  {0, 3, C3, 0x4, 0x46},
      {1, 0, -1, 0xA, 0x02},  {1, 3, -1, 0x4, 0x00},  {2, 2, E4, 0x3, 0x08, false}, {3, 1, -1, 0x1, 0x04},
      {4, 0, G4, 0x9, 0x01, false}, {4, 1, -1, 0x2, 0x04}, {5, 2, -1, 0xE, 0xC2}, {5, 3, C4, 0xE, 0xD1},
      {6, 0, -1, 0xE, 0x12},  {6, 1, C4, 0xF, 0x7D},  {7, 3, -1, 0xA, 0x30}, {8, 0, -1, 0xD, 0x00},
  };
  modw::Song mod;
  mod.orders = {0, 1};
  mod.restart = 127;
  xmw::Song xm;
  xm.flags = 0;  // the Amiga table
  xm.orders = {0, 1};
  xm.channels = 4;
  for (int p = 0; p < 2; ++p) {
    mod.patterns.emplace_back(modw::Pattern(4));
    xm.patterns.emplace_back(xmw::Pattern(64, 4));
  }
  for (const Note& n : notes) {
    for (int p = 0; p < 2; ++p) {
      // The second pattern plays an octave higher.
      int note = n.note < 0 ? -1 : n.note + 12 * p;
      uint8_t instrument = note >= 0 && n.instrument ? static_cast<uint8_t>(n.channel + 1) : 0;
      mod.patterns[p].at(n.row, n.channel) = {note < 0 ? uint16_t{0} : modw::note_period(note), instrument,
                                               n.effect, n.param};
      xm.patterns[p].at(n.row, n.channel) = {static_cast<uint8_t>(note + 1), instrument, 0, n.effect, n.param};
    }
  }
  const uint8_t finetunes[] = {0, 0x0E, 3, 0};  // nibbles: 0, -2, 3, 0
  for (int k = 0; k < 4; ++k) {
    std::vector<int8_t> data = saw(400 + 100 * k);
    modw::Sample s = modw::make_sample(data);
    s.finetune = finetunes[k];
    s.volume = static_cast<uint8_t>(64 - 8 * k);
    if (k != 1) {
      s.loop_start = 50;
      s.loop_length = static_cast<uint16_t>(120 + 10 * k);  // past the 9xx offset of 256 frames
    }
    mod.samples.push_back(s);
    std::vector<int16_t> values(data.begin(), data.end());
    xmw::Sample x = xmw::Sample::pcm8(values);
    x.volume = s.volume;
    int nibble = finetunes[k] & 15;
    x.finetune = static_cast<int8_t>(16 * (nibble >= 8 ? nibble - 16 : nibble));
    x.panning = static_cast<uint8_t>(k == 0 || k == 3 ? xm::MOD_RULES.fixed_panning_left : xm::MOD_RULES.fixed_panning_right);
    if (k != 1) {
      x.loop_type = 1;
      x.loop_start = 2 * s.loop_start;
      x.loop_length = 2 * s.loop_length;
    }
    xm.instruments.emplace_back().samples.push_back(x);
  }
  std::vector<uint8_t> mod_file = modw::write(mod);
  std::vector<uint8_t> xm_file = xmw::write(xm);
  constexpr uint32_t FRAMES = 48000 * 4;
  std::vector<int16_t> from_xm = render_offline(xm_file, &xm::MOD_RULES, FRAMES);
  std::vector<int16_t> from_mod = render_offline(mod_file, nullptr, FRAMES);
  ASSERT_GT(from_xm.size(), 48000u);
  EXPECT_TRUE(from_mod == from_xm);
  EXPECT_TRUE(render(mod_file.data(), static_cast<uint32_t>(mod_file.size()), SRC_MEMORY, FRAMES) == from_mod);

  // The file source gives the same.
  std::string path = testing::TempDir() + "mod_render_test.mod";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(mod_file.data(), 1, mod_file.size(), f);
  std::fclose(f);
  EXPECT_TRUE(render(path.c_str(), 0, SRC_FILE, FRAMES) == from_mod);
  std::remove(path.c_str());
}

// A MOD period counts cycles of the PAL Amiga's clock: a 32-value loop at
// period 428 sounds at 7,093,789.2 / 856 / 32 = 258.97 Hz, measured by the
// rising zero crossings of the render.
TEST(ModPlayback, PitchOfThePalClock) {
  modw::Song song;
  song.orders = {0};
  song.patterns.emplace_back(modw::Pattern(4)).at(0, 0) = {428, 1, 0, 0};
  std::vector<int8_t> sine(32);
  for (int i = 0; i < 32; ++i) sine[i] = static_cast<int8_t>(std::lround(100 * std::sin(2 * M_PI * i / 32)));
  song.samples.push_back(modw::make_sample(sine, 0, 16));
  std::vector<uint8_t> file = modw::write(song);
  std::vector<int16_t> out = render(file.data(), static_cast<uint32_t>(file.size()), SRC_MEMORY, 2 * 48000);
  ASSERT_EQ(out.size(), 2u * 2 * 48000);
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = 4800; i + 1 < out.size() / 2; ++i) {
    double a = out[2 * i], b = out[2 * i + 2];
    if (a < 0 && b >= 0) {
      double at = static_cast<double>(i) + a / (a - b);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  ASSERT_GT(crossings, 400);
  double hertz = (crossings - 1) * 48000.0 / (last - first);
  EXPECT_NEAR(1200 * std::log2(hertz / (7093789.2 / 856 / 32)), 0.0, 0.1) << hertz << " Hz";
}

// A pattern delay and a speed change on one row: a MOD delays by the speed
// the row ends with, wherever the Fxx stands; an XM by the speed in force
// where its EEx stands.
TEST(ModPlayback, PatternDelayCountsTheRowsFinalSpeed) {
  static const struct {
    const char* name;
    bool mod;
    int delay_channel, speed_channel;
    uint32_t first_row_ticks;
  } cases[] = {
      {"MOD, speed after the delay", true, 0, 1, 3 * 3},  {"MOD, speed before the delay", true, 1, 0, 3 * 3},
      {"XM, speed after the delay", false, 0, 1, 3 + 2 * 6}, {"XM, speed before the delay", false, 1, 0, 3 * 3},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> file;
    if (c.mod) {
      modw::Song song = small_mod("M.K.", 4);
      song.patterns[0].at(0, c.delay_channel) = {0, 0, 0xE, 0xE2};
      song.patterns[0].at(0, c.speed_channel) = {0, 0, 0xF, 0x03};
      file = modw::write(song);
    } else {
      xmw::Song song;
      song.orders = {0};
      song.channels = 4;
      xmw::Pattern& p = song.patterns.emplace_back(xmw::Pattern(64, 4));
      p.at(0, c.delay_channel) = {0, 0, 0, 0xE, 0xE2};
      p.at(0, c.speed_channel) = {0, 0, 0, 0xF, 0x03};
      file = xmw::write(song);
    }
    uint64_t frames = uint64_t{c.first_row_ticks + 63 * 3} * 960;
    PlayerRender* r = player_render_open(file.data(), static_cast<uint32_t>(file.size()), SRC_MEMORY, nullptr, 0);
    ASSERT_NE(r, nullptr) << c.name;
    PlayerSongLength length{};
    EXPECT_EQ(player_render_length(r, &length), RENDER_SONG_ENDS) << c.name;
    EXPECT_EQ(length.pass_frames, frames) << c.name;
    player_render_close(r);
    EXPECT_EQ(render(file.data(), static_cast<uint32_t>(file.size()), SRC_MEMORY, 48000 * 10).size(),
              2 * 1024 * ((frames + 1023) / 1024))
        << c.name;
  }
}

// Plays the first `ticks` ticks of a loaded song.
void play_ticks(xm::Module& m, int ticks) {
  for (int t = 0; t < ticks; ++t) xm::sequencer_tick(m, true);
}

TEST(ModPlayback, ChannelsKeepTheirSidesWhateverTheSample) {
  modw::Song song = small_mod("M.K.", 4);
  for (int c = 0; c < 4; ++c) song.patterns[0].at(0, c) = {modw::note_period(C4), 1, 0, 0};
  LoadedSong loaded;
  ASSERT_EQ(loaded.load(modw::write(song)), 1u);
  play_ticks(loaded.m, 1);
  // A quarter from either side, as the established players place MOD channels.
  const int32_t sides[] = {64, 191, 191, 64};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(loaded.m.channels[c].panning, sides[c]) << c;
    EXPECT_EQ(loaded.m.channels[c].voice->final_panning, sides[c]) << c;
  }
}

// A MOD vibrato: from the row's second tick on, the 255-high sine times the
// depth over 128 in whole Amiga periods (four engine periods), the same
// size on both sides. 482 then 400: positions 0, 8, 16, 24, 32, then 40 ...
TEST(ModPlayback, VibratoInWholeAmigaPeriodsFromTheSecondTick) {
  modw::Song song = small_mod("M.K.", 4);
  song.patterns[0].at(0, 0) = {modw::note_period(C4), 1, 0x4, 0x82};
  song.patterns[0].at(1, 0) = {0, 0, 0x4, 0x00};
  LoadedSong loaded;
  ASSERT_EQ(loaded.load(modw::write(song)), 1u);
  const int32_t deltas[] = {0, 0, 8, 12, 8, 0, 0, -8, -12, -8, 0, 8};
  for (int t = 0; t < 12; ++t) {
    play_ticks(loaded.m, 1);
    EXPECT_EQ(loaded.m.channels[0].pitch_delta, deltas[t]) << "tick " << t;
  }
}

// The Amiga trackers keep no memory for the slides: a zero parameter
// slides nothing, where an XM song would repeat the last one.
TEST(ModPlayback, SlidesWithoutMemory) {
  static const struct {
    const char* name;
    uint8_t effect, param;  // on row 0; row 1 has the effect with 00 (E: the same x, y 0)
    int32_t volume, period;  // after row 1
  } cases[] = {
      {"A04, A00", 0xA, 0x04, 64 - 5 * 4, 4 * 428},
      {"104, 100", 0x1, 0x04, 64, 4 * (428 - 5 * 4)},
      {"E14, E10", 0xE, 0x14, 64, 4 * (428 - 4)},
      {"EB4, EB0", 0xE, 0xB4, 64 - 4, 4 * 428},
  };
  for (const auto& c : cases) {
    modw::Song song = small_mod("M.K.", 4);
    song.patterns[0].at(0, 0) = {modw::note_period(C4), 1, c.effect, c.param};
    song.patterns[0].at(1, 0) = {0, 0, c.effect, static_cast<uint8_t>(c.effect == 0xE ? c.param & 0xF0 : 0)};
    LoadedSong loaded;
    ASSERT_EQ(loaded.load(modw::write(song)), 1u);
    play_ticks(loaded.m, 12);
    EXPECT_EQ(loaded.m.channels[0].volume, c.volume) << c.name;
    EXPECT_EQ(loaded.m.channels[0].period, c.period) << c.name;
  }
}

// Portamentos stop at ProTracker's periods 113 and 856 (engine periods 452
// and 3424), or as far as the song's own notes reach.
TEST(ModPlayback, PortamentosStopAtThePeriodLimits) {
  static const struct {
    const char* name;
    int note;
    uint8_t effect, param;
    int32_t period;
    uint16_t extra_period;  // another note elsewhere in the song, 0 for none
  } cases[] = {
      {"up", 70, 0x1, 0x40, 452, 0},          {"down", 38, 0x2, 0x40, 3424, 0},
      {"fine up", 71, 0xE, 0x1F, 452, 0},     {"fine down", 36, 0xE, 0x2F, 3424, 0},
      {"up, wider song", 70, 0x1, 0x40, 4 * 57, 57},
  };
  for (const auto& c : cases) {
    modw::Song song = small_mod("M.K.", 4);
    modw::Pattern& p = song.patterns[0];
    p.at(0, 0) = {modw::note_period(c.note), 1, 0, 0};
    for (int row = 1; row < 8; ++row) p.at(row, 0) = {0, 0, c.effect, c.param};
    if (c.extra_period) p.at(20, 1) = {c.extra_period, 1, 0, 0};
    LoadedSong loaded;
    ASSERT_EQ(loaded.load(modw::write(song)), 1u);
    play_ticks(loaded.m, 8 * 6);
    EXPECT_EQ(loaded.m.channels[0].period, c.period) << c.name;
  }
}

// An offset at or past the end still starts the note: a looped sample plays
// its loop, another is silent at once (the old note stops).
TEST(ModPlayback, SampleOffsetPastTheEnd) {
  static const struct {
    const char* name;
    uint8_t sample;
    uint32_t position;
  } cases[] = {{"no loop: at its end", 1, 300}, {"loop: at the loop start", 2, 128}};
  for (const auto& c : cases) {
    modw::Song song = small_mod("M.K.", 4);
    song.samples[0].data = saw(300);
    song.samples[1].data = saw(300);
    song.patterns[0].at(1, 0) = {modw::note_period(C4), c.sample, 0x9, 0x02};  // frame 512
    LoadedSong loaded;
    ASSERT_EQ(loaded.load(modw::write(song)), 1u);
    play_ticks(loaded.m, 7);
    const xm::Voice& v = *loaded.m.channels[0].voice;
    EXPECT_EQ(v.sample, loaded.m.instruments[c.sample - 1].samples[0]) << c.name;
    EXPECT_EQ(v.position, c.position) << c.name;
  }
}

// F00 stops a MOD song after its row, a break on the same row included; a
// looping song goes on at its restart position. In an XM song it is speed 0.
TEST(ModPlayback, F00EndsTheSong) {
  modw::Song song = small_mod("M.K.", 4);
  song.orders = {0, 0};
  song.patterns[0].at(2, 1) = {0, 0, 0xF, 0x00};
  song.patterns[0].at(2, 2) = {0, 0, 0xD, 0x10};
  std::vector<uint8_t> file = modw::write(song);
  constexpr uint64_t ROW_FRAMES = 6 * 960;
  PlayerRender* r = player_render_open(file.data(), static_cast<uint32_t>(file.size()), SRC_MEMORY, nullptr, 0);
  ASSERT_NE(r, nullptr);
  PlayerSongLength length{};
  EXPECT_EQ(player_render_length(r, &length), RENDER_SONG_ENDS);
  EXPECT_EQ(length.pass_frames, 3 * ROW_FRAMES);
  EXPECT_EQ(length.later_pass_frames, 3 * ROW_FRAMES);
  player_render_close(r);
  EXPECT_EQ(render(file.data(), static_cast<uint32_t>(file.size()), SRC_MEMORY, 48000).size(),
            2 * 1024 * ((3 * ROW_FRAMES + 1023) / 1024));
}

TEST(ModHeader, RestartByte) {
  static const struct {
    const char* name;
    int slots;
    size_t orders;
    uint8_t restart;
    uint16_t position;
  } cases[] = {{"127: none, also in a song of 128 orders", 31, 128, 127, 0},
               {"within the song", 31, 3, 1, 1},
               {"past the song", 31, 3, 3, 0},
               {"old module: its tempo", 15, 3, 1, 0}};
  for (const auto& c : cases) {
    modw::Song song = small_mod(c.slots == 31 ? "M.K." : "", 4);
    song.sample_slots = c.slots;
    song.orders.assign(c.orders, 0);
    song.restart = c.restart;
    LoadedSong loaded;
    ASSERT_EQ(loaded.load(modw::write(song)), 1u) << c.name << ": " << loaded.error.text;
    EXPECT_EQ(loaded.m.restart_position, c.position) << c.name;
  }
}

}  // namespace
