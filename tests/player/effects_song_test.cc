// Tests of effects on whole rows of small written modules played through the sequencer.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/heap.h"
#include "player/loader/loader.h"
#include "player/model/model.h"
#include "player/model/channel.h"
#include "player/sequencer/sequencer.h"
#include "player/source/source.h"
#include "player/model/voice.h"
#include "tools/module_writers/xm_writer.h"

namespace xm_test {
namespace {

// Plays small songs through the writer, the loader and the sequencer, to check what effects do
// when rows, ticks and channels interact. make_song builds the module, LoadedSong writes it to
// bytes and loads it into its own heap, and the tests call sequencer_tick and read the module
// after it. No audio is rendered, so what changes is the work of the sequencer alone. The cases
// cover channel state tick by tick, the choice of the next row, row length, and sample offsets
// that outlive their row.
constexpr uint8_t C4 = 49;  // linear period 4608
// A semitone is 64 period units, so two semitones up is 4608 - 128.
constexpr uint8_t D4 = 51;  // 4480

// A loaded song and the heap that holds it.
struct LoadedSong {
  // The bytes are complete before the source points at them. If opening fails, loading is skipped
  // and ok stays false, and the source is closed either way. Tests must check ok before they tick
  // the module.
  explicit LoadedSong(const xmw::Song& song) : bytes(xmw::write(song)) {
    heap = platform::heap_create();
    xm::source_prepare(src, bytes.data(), static_cast<uint32_t>(bytes.size()), xm::SRC_MEMORY);
    ok = xm::source_open(src) && xm::xm_load(m, title, src, heap, nullptr) != 0;
    xm::source_close(src);
  }
  // Keep a single owner: a copied LoadedSong would pass the same heap to heap_destroy twice. The
  // module must not be used after this.
  ~LoadedSong() { platform::heap_destroy(heap); }

  std::vector<uint8_t> bytes;
  platform::Heap* heap = nullptr;
  xm::SongSource src{};
  xm::Module m;
  char title[xm::SONG_TITLE_BYTES]{};
  bool ok = false;
};

using Row = std::array<xmw::Cell, 2>;

// Two channels, `rows` at the start of a 64-row pattern played in orders
// 0..7. Instrument 1: 4096 frames, volume 64, no envelope. Instrument 2: the
// same sample with a volume envelope (0,64) (4,32) (8,32).
xmw::Song make_song(int speed, const std::vector<Row>& rows) {
  // The eight orders all play the one pattern, so an effect placed in it is met again in each
  // order that reaches its row. At most 64 rows may be passed, as the pattern has no more.
  xmw::Song song;
  song.channels = 2;
  song.tempo = static_cast<uint16_t>(speed);
  song.orders = {0, 0, 0, 0, 0, 0, 0, 0};
  xmw::Pattern& p = song.patterns.emplace_back(xmw::Pattern(64, 2));
  for (size_t r = 0; r < rows.size(); ++r) {
    p.at(static_cast<int>(r), 0) = rows[r][0];
    p.at(static_cast<int>(r), 1) = rows[r][1];
  }
  std::vector<int16_t> wave(4096);
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<int16_t>(int(i % 64) - 32);
  for (int i = 0; i < 2; ++i) {
    xmw::Instrument& in = song.instruments.emplace_back();
    in.samples.push_back(xmw::Sample::pcm8(wave));
  }
  // Index 1 is instrument 2, since cells count instruments from 1. The envelope falls from 64 to
  // 32 in four ticks, 8 a tick, and then stays level.
  xmw::Envelope& env = song.instruments[1].volume;
  env.points = {{0, 64}, {4, 32}, {8, 32}};
  env.type = 1;
  return song;
}

using Probe = int32_t (*)(xm::Module&);
// The probes look at channel 0 alone. Channel 1 is there for effects that act on the whole song,
// such as the EE1 in the pattern delay case.
int32_t pitch_delta(xm::Module& m) { return m.channels[0].pitch_delta; }
int32_t volume(xm::Module& m) { return m.channels[0].volume; }
int32_t volume_delta(xm::Module& m) { return m.channels[0].volume_delta; }
int32_t period(xm::Module& m) { return m.channels[0].period; }
int32_t note_period(xm::Module& m) { return m.channels[0].note_period; }
int32_t envelope_volume(xm::Module& m) { return m.channels[0].vol_env_volume; }
// Reads the flags as the last tick left them, so a start shows on its own tick.
int32_t started(xm::Module& m) { return (m.channels[0].update_flags & xm::UPD_TRIGGER) != 0; }
// What reaches the voice beyond the step, which every tick recomputes.
int32_t sent(xm::Module& m) { return m.channels[0].update_flags & ~xm::UPD_PITCH; }

// Comparing strings makes a failure print both traces in full.
std::string join(const std::vector<int32_t>& v) {
  std::string s;
  for (int32_t x : v) s += std::to_string(x) + " ";
  return s;
}

TEST(EffectsSong, ChannelStateTickByTick) {
  using C = xmw::Cell;
  // Traces follow from the units: arpeggio 047 adds 4 x 64 = 256 and 7 x 64 = 448. Slides such as
  // 3xx rest on a row's first tick: with 301 at speed 3, each row moves 4 on two of its three
  // ticks, 4608, 4604, 4600 and then 4600, 4596, 4592. Fine-tune 15 lowers the period by 15 / 2 =
  // 7, to 4601.
  static const struct {
    const char* name;
    int speed;
    std::vector<Row> rows;
    Probe probe;
    std::vector<int32_t> trace;  // the probe after every tick from the song's start
  } cases[] = {
      {"arpeggio 047", 6, {{C{C4, 1, 0, 0, 0x47}, C{}}}, pitch_delta, {0, 256, 448, 0, 256, 448}},
      {"arpeggio 047 through a pattern delay", 3, {{C{C4, 1, 0, 0, 0x47}, C{0, 0, 0, 14, 0xE1}}}, pitch_delta,
       {0, 256, 448, 0, 256, 448}},
      {"E93 at speed 6 restarts on tick 3 only", 6, {{C{C4, 1, 0, 14, 0x93}, C{}}}, started, {1, 0, 0, 1, 0, 0}},
      {"T21 across rows", 3, {{C{C4, 1, 0, 29, 0x21}, C{}}, {C{0, 0, 0, 29, 0x21}, C{}}, {C{0, 0, 0, 29, 0}, C{}}},
       volume_delta, {0, 0, 0, -64, -64, 0, 0, 0, -64}},
      {"volume column 0x65 slides 30 in a row", 6, {{C{C4, 1, 0x65, 0, 0}, C{}}}, volume, {59, 54, 49, 44, 39, 34}},
      {"R61 from 64", 6, {{C{C4, 1, 0, 27, 0x61}, C{}}}, volume, {64, 42, 28, 18, 12, 8}},
      {"ED2 with 0x30: volume", 6, {{C{C4, 2, 0, 0, 0}, C{}}, {C{D4, 2, 0x30, 14, 0xD2}, C{}}}, volume,
       {64, 64, 64, 64, 64, 64, 64, 64, 32, 32, 32, 32}},
      // Ticks 0-1 leave the old sound alone; tick 2 starts; after it neither
      // the envelope nor the volume reaches the voice.
      {"ED2 with 0x30: what reaches the voice", 6, {{C{C4, 2, 0, 0, 0}, C{}}, {C{D4, 2, 0x30, 14, 0xD2}, C{}}},
       sent, {14, 2, 2, 2, 2, 2, 0, 0, 10, 0, 0, 0}},
      {"E5F changes the fine-tune from the next note", 2, {{C{C4, 1, 0, 14, 0x5F}, C{}}, {C{C4, 0, 0, 0, 0}, C{}}},
       note_period, {4608, 4608, 4601, 4601}},
      {"3xx without a note slides to the last note read", 3,
       {{C{C4, 1, 0, 0, 0}, C{}}, {C{D4, 0, 0, 3, 0x01}, C{}}, {C{0, 0, 0, 3, 0}, C{}}}, period,
       {4608, 4608, 4608, 4608, 4604, 4600, 4600, 4596, 4592}},
      {"5xy keeps the 3xx speed", 3, {{C{C4, 1, 0, 0, 0}, C{}}, {C{D4, 0, 0, 3, 0x02}, C{}}, {C{0, 0, 0, 5, 0x01}, C{}}},
       period, {4608, 4608, 4608, 4608, 4600, 4592, 4592, 4584, 4576}},
      {"5xy slides the volume", 3, {{C{C4, 1, 0, 0, 0}, C{}}, {C{D4, 0, 0, 3, 0x02}, C{}}, {C{0, 0, 0, 5, 0x01}, C{}}},
       volume, {64, 64, 64, 64, 64, 64, 64, 63, 62}},
      {"volume column vibrato", 3, {{C{C4, 1, 0xA8, 0, 0}, C{}}, {C{0, 0, 0xB8, 0, 0}, C{}}}, pitch_delta,
       {0, 0, 0, 0, 0, 11}},
      {"volume column vibrato cancelled by 1xx", 3, {{C{C4, 1, 0xA8, 0, 0}, C{}}, {C{0, 0, 0xB8, 1, 0}, C{}}},
       pitch_delta, {0, 0, 0, 0, 0, 0}},
      {"volume column A0 stops a 4xy", 3, {{C{C4, 1, 0, 4, 0x88}, C{}}, {C{0, 0, 0xA0, 4, 0x08}, C{}}}, pitch_delta,
       {0, 11, 15, 11, 11, 11}},
      {"L beyond the last envelope point", 3, {{C{C4, 2, 0, 21, 0x20}, C{}}}, envelope_volume, {32, 32, 32}},
      {"envelope without L", 3, {{C{C4, 2, 0, 0, 0}, C{}}}, envelope_volume, {64, 56, 48}},
      {"EA3 then EB0", 1, {{C{C4, 1, 0x30, 14, 0xA3}, C{}}, {C{0, 0, 0, 14, 0xB0}, C{}}}, volume, {35, 38}},
      {"EB2 then EA0", 1, {{C{C4, 1, 0x30, 14, 0xB2}, C{}}, {C{0, 0, 0, 14, 0xA0}, C{}}}, volume, {30, 28}},
  };
  for (const auto& c : cases) {
    // A new song for each case, so effect memories and oscillator positions begin empty.
    auto song = std::make_unique<LoadedSong>(make_song(c.speed, c.rows));
    ASSERT_TRUE(song->ok) << c.name;
    std::vector<int32_t> got;
    for (size_t t = 0; t < c.trace.size(); ++t) {
      // The first probe comes after tick 0 of row 0, so trace entry t belongs to tick t % speed of
      // its row, unless a pattern delay lengthens the row.
      xm::sequencer_tick(song->m, false);
      got.push_back(c.probe(song->m));
    }
    EXPECT_EQ(join(got), join(c.trace)) << c.name;
  }
}

// One effect to put into the shared pattern, at this row and channel.
struct Place {
  int row, channel;
  uint8_t effect, param;
};

// Tick counts end each trace before a repeated effect can confuse it: B05 sits on row 1, and the
// trace stops as order 5 reaches that row. DA0 names row 100 of a 64-row pattern, which takes one
// tick there before order 2 begins. The loop case plays 13 rows up to row 12, two repeats of 5 and
// two rows more, 25 in all.
TEST(EffectsSong, JumpsBreaksAndLoopsChooseTheNextRows) {
  static const struct {
    const char* name;
    std::vector<Place> effects;
    int ticks;  // at speed 1, one row each
    std::vector<std::array<int, 2>> starts;  // (order, row) of every row start
  } cases[] = {
      {"B05 then D10", {{1, 0, 11, 0x05}, {1, 1, 13, 0x10}}, 4, {{0, 0}, {0, 1}, {5, 10}, {5, 11}}},
      {"D10 then B05", {{1, 0, 13, 0x10}, {1, 1, 11, 0x05}}, 4, {{0, 0}, {0, 1}, {5, 0}, {5, 1}}},
      {"D32", {{0, 0, 13, 0x32}}, 3, {{0, 0}, {1, 32}, {1, 33}}},
      {"DA0 lands beyond the pattern, then the next order", {{0, 1, 13, 0xA0}}, 3, {{0, 0}, {1, 100}, {2, 0}}},
      {"E60 on row 8, E62 on row 12", {{8, 0, 14, 0x60}, {12, 0, 14, 0x62}}, 25,
       {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8}, {0, 9}, {0, 10}, {0, 11}, {0, 12},
        {0, 8}, {0, 9}, {0, 10}, {0, 11}, {0, 12}, {0, 8}, {0, 9}, {0, 10}, {0, 11}, {0, 12}, {0, 13}, {0, 14}}},
  };
  for (const auto& c : cases) {
    xmw::Song s = make_song(1, {});
    // Only effect and parameter are set, with no note, instrument or volume.
    for (const Place& p : c.effects) s.patterns[0].at(p.row, p.channel) = {0, 0, 0, p.effect, p.param};
    auto song = std::make_unique<LoadedSong>(s);
    ASSERT_TRUE(song->ok) << c.name;
    std::vector<std::array<int, 2>> got;
    for (int t = 0; t < c.ticks; ++t) {
      xm::sequencer_tick(song->m, false);
      got.push_back({song->m.current_order, song->m.current_row});
    }
    EXPECT_EQ(got, c.starts) << c.name;
  }
}

// The extra ticks are fixed when EEy is read, and channel order decides which speed it sees. EE2
// before F03 gives 3 + 2 x 6 = 15 ticks, and after it 3 + 2 x 3 = 9.
TEST(EffectsSong, RowLengthFromSpeedAndPatternDelay) {
  static const struct {
    const char* name;
    int speed;
    Row row0;
    int ticks;
  } cases[] = {
      {"EE2 at speed 6", 6, {xmw::Cell{0, 0, 0, 14, 0xE2}, xmw::Cell{}}, 18},
      {"EE2 then F03: the delay keeps the old speed", 6,
       {xmw::Cell{0, 0, 0, 14, 0xE2}, xmw::Cell{0, 0, 0, 15, 0x03}}, 15},
      {"F03 then EE2", 6, {xmw::Cell{0, 0, 0, 15, 0x03}, xmw::Cell{0, 0, 0, 14, 0xE2}}, 9},
      {"F1F speed 31", 6, {xmw::Cell{0, 0, 0, 15, 0x1F}, xmw::Cell{}}, 31},
      {"F00 one tick a row", 6, {xmw::Cell{0, 0, 0, 15, 0x00}, xmw::Cell{}}, 1},
  };
  for (const auto& c : cases) {
    auto song = std::make_unique<LoadedSong>(make_song(c.speed, {c.row0}));
    ASSERT_TRUE(song->ok) << c.name;
    int ticks = 0;
    // The tick count returns to 0 when the row is over. The body has to run before the test, so
    // that F00 counts its one tick. The limit of 100 lies well above the longest case, 31, and
    // ends the loop if the row never does.
    do {
      xm::sequencer_tick(song->m, false);
      ++ticks;
    } while (song->m.tick != 0 && ticks < 100);
    EXPECT_EQ(ticks, c.ticks) << c.name;
  }
}

// The tick that reads the tempo already returns the new length, 120000 / 32 = 3750 frames, instead
// of leaving it to the next tick. The speed stays as it was.
TEST(EffectsSong, F20SetsTheLengthOfItsOwnTick) {
  auto song = std::make_unique<LoadedSong>(make_song(6, {{xmw::Cell{0, 0, 0, 15, 0x20}, xmw::Cell{}}}));
  ASSERT_TRUE(song->ok);
  EXPECT_EQ(xm::sequencer_tick(song->m, false), 3750u);
  EXPECT_EQ(song->m.speed, 6);
}

TEST(EffectsSong, SampleOffsetWaitsForTheNextStart) {
  using C = xmw::Cell;
  // Row 1 sets 908 without a note; row 2's note starts at frame 2048, and so
  // does row 3's with 900. Row 4's offset lies beyond the sample: no start.
  auto song = std::make_unique<LoadedSong>(make_song(
      1, {{C{C4, 1, 0, 0, 0}, C{}},
          {C{0, 0, 0, 9, 0x08}, C{}},
          {C{C4, 0, 0, 0, 0}, C{}},
          {C{C4, 0, 0, 9, 0x00}, C{}},
          {C{C4, 0, 0, 9, 0x20}, C{}}}));
  ASSERT_TRUE(song->ok);
  xm::Module& m = song->m;
  // The rows run on one module, so their order matters. A start moves the pending offset into the
  // position and clears it, yet the effect's memory keeps 2048 for the 900 on row 3. Row 4 asks
  // for 32 x 256 = 8192 in a sample of 4096 frames, so the position stays where row 3 put it.
  static const struct {
    const char* name;
    uint32_t position;
    uint32_t start_offset;
    bool started;
  } rows[] = {
      {"row 0: note from frame 0", 0, 0, true},
      {"row 1: offset pending", 0, 2048, false},
      {"row 2: note at the pending offset", 2048, 0, true},
      {"row 3: 900 repeats it", 2048, 0, true},
      {"row 4: beyond the sample", 2048, 0, false},
  };
  for (const auto& r : rows) {
    xm::sequencer_tick(m, false);
    // Looked up through the channel after the tick, so the checks see the voice the channel holds
    // at that moment.
    const xm::Voice& v = *m.channels[0].voice;
    EXPECT_EQ(v.position, r.position) << r.name;
    EXPECT_EQ(v.start_offset, r.start_offset) << r.name;
    EXPECT_EQ((m.channels[0].update_flags & xm::UPD_TRIGGER) != 0, r.started) << r.name;
  }
}

}  // namespace
}  // namespace xm_test
