// Contract tests of the embedded music module: header, patterns, instruments and
// samples, the effects it uses, and how it plays: to its end without clipping,
// in tune, starting each pass afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "player/output/offline_render.h"
#include "player/source/source.h"

extern "C" {
// The array is declared without a bound, so sizeof cannot give its length; the size symbol beside
// it carries that.
extern const unsigned char test_asset_music_xm[];
extern const uint64_t test_asset_music_xm_size;
}

namespace {

const uint8_t* const xm_data = test_asset_music_xm;
const size_t xm_size = test_asset_music_xm_size;

// Little-endian: the version bytes 04 01 read as 0x0104. Nothing checks the offset here, so the
// caller keeps at + 1 inside the module.
uint32_t le16(size_t at) { return xm_data[at] | xm_data[at + 1] << 8; }
uint32_t le32(size_t at) { return le16(at) | le16(at + 2) << 16; }

// The members stand in the order in which a packed cell stores its bytes, which is also mask bits
// 0 to 4; walk() fills the struct by position.
struct Cell {
  uint8_t note, instrument, volume, effect, param;
};

struct Sample {
  uint32_t length, loop_start, loop_length;
  uint8_t type, packing;
};

struct Instrument {
  std::vector<Sample> samples;
  uint8_t volume_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
};

// The module as its bytes say, walked structure by structure.
struct Layout {
  std::vector<uint32_t> pattern_rows;
  std::vector<std::vector<Cell>> pattern_cells;
  std::vector<Instrument> instruments;
  size_t end = 0;  // offset just after the last structure
};

// One cursor moves by the sizes stored in the module itself, so a wrong size field shows up later
// as a bad cell count or an end that misses the file size.
Layout walk() {
  Layout m;
  // The header size counts from its own field at offset 60: 60 + 276 = 336 is where the first
  // pattern header begins.
  size_t at = 60 + le32(60);
  uint32_t channels = le16(68), patterns = le16(70), instruments = le16(72);
  for (uint32_t p = 0; p < patterns; ++p) {
    // Both offsets count from the start of the pattern header, so they are read before the cursor
    // moves past it.
    uint32_t rows = le16(at + 5), packed = le16(at + 7);
    at += le32(at);
    size_t end = at + packed;
    std::vector<Cell> cells;
    while (at < end) {
      uint8_t b = xm_data[at++];
      uint8_t f[5] = {};
      if (b & 0x80) {
        // The low five bits tell which fields follow; the others stay 0. 0x83 is followed by a
        // note and an instrument byte, while 0x80 alone is an empty cell.
        for (int bit = 0; bit < 5; ++bit)
          if (b & (1 << bit)) f[bit] = xm_data[at++];
      } else {
        // Without the top bit the byte is the note itself and the other four fields follow. Notes
        // go no higher than 97, which leaves that bit free as the flag.
        f[0] = b;
        for (int k = 1; k < 5; ++k) f[k] = xm_data[at++];
      }
      cells.push_back({f[0], f[1], f[2], f[3], f[4]});
    }
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(cells.size(), size_t(rows) * channels) << "pattern " << p;
    m.pattern_rows.push_back(rows);
    m.pattern_cells.push_back(std::move(cells));
  }
  for (uint32_t i = 0; i < instruments; ++i) {
    Instrument ins;
    uint32_t header = le32(at), count = le16(at + 27);
    // Without samples the fields from offset 29 on are not read, and the volume type and vibrato
    // bytes keep their 0 defaults.
    if (count) {
      uint32_t sample_header = le32(at + 29);
      ins.volume_type = xm_data[at + 233];
      ins.vibrato_sweep = xm_data[at + 236];
      ins.vibrato_depth = xm_data[at + 237];
      ins.vibrato_rate = xm_data[at + 238];
      size_t s = at + header;
      for (uint32_t k = 0; k < count; ++k, s += sample_header)
        ins.samples.push_back({le32(s), le32(s + 4), le32(s + 8), xm_data[s + 14], xm_data[s + 17]});
      // The headers of an instrument's samples stand together, followed by the data of those
      // samples in the same order. The cursor therefore passes the headers first and then adds up
      // the lengths.
      at = s;
      for (const Sample& smp : ins.samples) at += smp.length;
    } else {
      at += header;
    }
    m.instruments.push_back(ins);
  }
  m.end = at;
  return m;
}

TEST(MusicModule, HeaderFields) {
  // Covers the reads below: the last possible order entry is at 80 + 255 = 335.
  ASSERT_GT(xm_size, 336u);
  EXPECT_EQ(std::memcmp(xm_data, "Extended Module: ", 17), 0);
  EXPECT_EQ(xm_data[37], 0x1A);
  EXPECT_EQ(std::memcmp(xm_data + 38, "FastTracker v2.00   ", 20), 0);
  static const struct {
    const char* field;
    size_t offset;
    uint32_t value;
  } cases[] = {
      {"version", 58, 0x0104}, {"header size", 60, 276}, {"restart position", 66, 0}, {"channels", 68, 4},
      {"instruments", 72, 32}, {"flags: linear table", 74, 1}, {"tempo", 76, 6}, {"BPM", 78, 125},
  };
  for (const auto& c : cases) EXPECT_EQ(c.offset == 60 ? le32(60) : le16(c.offset), c.value) << c.field;
  uint32_t length = le16(64), patterns = le16(70);
  ASSERT_GE(length, 1u);
  ASSERT_LE(length, 256u);
  // An order entry is an index into the patterns; the first-row test uses entry 0 that way.
  for (uint32_t i = 0; i < length; ++i) EXPECT_LT(xm_data[80 + i], patterns) << "order " << i;
}

TEST(MusicModule, PatternsOfSixtyFourRows) {
  Layout m = walk();
  ASSERT_FALSE(m.pattern_rows.empty());
  for (size_t p = 0; p < m.pattern_rows.size(); ++p) EXPECT_EQ(m.pattern_rows[p], 64u) << "pattern " << p;
}

TEST(MusicModule, InstrumentsAndSamplesAndNothingAfterThem) {
  Layout m = walk();
  // Fatal, because the code below indexes up to instrument 32.
  ASSERT_EQ(m.instruments.size(), 32u);
  static const struct {
    int number;
    uint8_t loop_type;  // 0 none, 1 forward, 2 ping-pong
    uint8_t volume_type;
    bool empty_sample;
  } sampled[] = {
      {1, 0, 0, true}, {2, 2, 0, false}, {3, 2, 1, false}, {5, 1, 0, false}, {6, 1, 0, false}, {7, 2, 3, false},
  };
  std::set<int> with_samples;
  for (const auto& c : sampled) {
    SCOPED_TRACE("instrument " + std::to_string(c.number));
    with_samples.insert(c.number);
    const Instrument& ins = m.instruments[static_cast<size_t>(c.number - 1)];
    ASSERT_EQ(ins.samples.size(), 1u);
    const Sample& s = ins.samples[0];
    // Instrument 1 has a sample header but no sample data, which differs from the instruments with
    // no samples at all.
    EXPECT_EQ(s.length == 0, c.empty_sample);
    EXPECT_EQ(s.type & 3, c.loop_type);
    EXPECT_EQ(s.type & 0x10, 0) << "8-bit data";
    EXPECT_EQ(s.packing, 0) << "plain delta coding";
    if (c.loop_type) {
      EXPECT_GT(s.loop_length, 0u);
      // The loop may end exactly at the end of the sample, hence LE.
      EXPECT_LE(s.loop_start + s.loop_length, s.length);
    }
    EXPECT_EQ(ins.volume_type, c.volume_type);
  }
  const Instrument& lead = m.instruments[6];
  EXPECT_EQ(lead.vibrato_sweep, 43);
  EXPECT_EQ(lead.vibrato_depth, 15);
  EXPECT_EQ(lead.vibrato_rate, 31);
  for (int n = 1; n <= 32; ++n) {
    if (!with_samples.count(n)) {
      EXPECT_TRUE(m.instruments[static_cast<size_t>(n - 1)].samples.empty()) << "instrument " << n;
    }
  }
  // This also catches a wrong length field earlier on, as it would have shifted the cursor.
  EXPECT_EQ(m.end, xm_size) << "the file ends with the last structure";
}

TEST(MusicModule, UsesTheEffectsOfTheArrangement) {
  Layout m = walk();
  std::set<int> effects;  // effect number, or 0xE0 + x for Exy
  std::set<uint8_t> speeds, tempos;
  bool key_off = false, set_volume = false, fine_down = false;
  for (const auto& cells : m.pattern_cells)
    for (const Cell& c : cells) {
      key_off |= c.note == 97;
      set_volume |= c.volume >= 0x10 && c.volume <= 0x50;
      fine_down |= (c.volume >> 4) == 0x8;
      // Effect 0 with parameter 0 is an empty effect column; with a parameter it is an arpeggio,
      // and so 0 enters the set only then.
      if (c.effect == 0 && c.param == 0) continue;
      // For effect 14 the upper half of the parameter picks the command: parameter 0xC3 gives 0xE0
      // + 12 = 0xEC, the note cut.
      effects.insert(c.effect == 14 ? 0xE0 + (c.param >> 4) : c.effect);
      // Effect 15 shares one parameter range: below 32 it sets the speed, from 32 up the BPM. So 6
      // goes to speeds and 125 to tempos.
      if (c.effect == 15) (c.param < 32 ? speeds : tempos).insert(c.param);
    }
  static const struct {
    const char* name;
    int effect;
  } used[] = {
      {"arpeggio", 0},     {"portamento up", 1}, {"portamento down", 2}, {"tone portamento", 3},
      {"vibrato", 4},      {"vibrato + volume slide", 6}, {"sample offset", 9}, {"volume slide", 10},
      {"set speed / BPM", 15}, {"set global volume", 16}, {"multi-retrigger", 27}, {"note cut", 0xEC},
      {"note delay", 0xED},
  };
  for (const auto& u : used) EXPECT_TRUE(effects.count(u.effect)) << u.name;
  EXPECT_TRUE(key_off);
  EXPECT_TRUE(set_volume);
  EXPECT_TRUE(fine_down);
  for (uint8_t s : speeds) {
    EXPECT_GE(s, 3);
    EXPECT_LE(s, 12);
  }
  EXPECT_EQ(tempos, std::set<uint8_t>{125});
}

// Every pass starts afresh: the first row sets speed, tempo and global volume
// and gives each channel a note or a key-off.
TEST(MusicModule, FirstRowStartsEveryPassTheSameWay) {
  Layout m = walk();
  // Byte 80 is the first order entry. Cells are stored row by row, so the first four are row 0 of
  // channels 1 to 4.
  const std::vector<Cell>& first = m.pattern_cells[xm_data[80]];
  std::set<std::pair<int, int>> settings;
  for (int ch = 0; ch < 4; ++ch) {
    const Cell& c = first[static_cast<size_t>(ch)];
    EXPECT_NE(c.note, 0) << "channel " << ch + 1;
    // Collected without the channel, so the settings may move between channels without failing the
    // test.
    settings.insert({c.effect, c.param});
  }
  EXPECT_TRUE(settings.count({15, 6})) << "speed 6";
  EXPECT_TRUE(settings.count({15, 125})) << "BPM 125";
  EXPECT_TRUE(settings.count({16, 64})) << "global volume 64";
}

// ---- playback -------------------------------------------------------------------------

struct Render {
  std::vector<float> mono;      // (left + right) / 2
  std::vector<int> positions;   // per block: order << 8 | row at its end
  // Counts samples, not frames: a frame at the limit on both sides adds 2.
  size_t clipped = 0;
  int peak = 0;
  bool ended = false;
};

// Plays the module once, or with blocks > 0 that many blocks looping; with a
// channel given, only that one is heard (speed, tempo and global volume
// effects of the others stay, as they time the song).
Render render(int only_channel = 0, int blocks = 0) {
  Render r;
  auto p = std::make_unique<xm::Player>();
  // Without the no-loop flag the song goes round, and the block count alone ends the render.
  uint32_t flags = xm::SRC_MEMORY | (blocks ? 0 : xm::FLAG_NO_LOOP);
  EXPECT_TRUE(xm::offline_open(*p, xm_data, static_cast<uint32_t>(xm_size), flags));
  xm::Module& m = p->module;
  if (only_channel) {
    // The cells are changed in the opened player before the first block is rendered, so the muted
    // notes are not heard even at the start.
    for (uint32_t i = 0; i < m.pattern_count; ++i)
      for (uint32_t c = 0; m.patterns[i].cells && c < uint32_t(m.patterns[i].row_count) * m.channel_count; ++c) {
        xm::Cell& cell = m.patterns[i].cells[c];
        if (static_cast<int>(c % m.channel_count) == only_channel - 1) continue;
        bool song_wide = cell.effect == 15 || cell.effect == 16;
        cell = song_wide ? xm::Cell{0, 0, 0, cell.effect, cell.param} : xm::Cell{};
      }
  }
  int16_t block[xm::BLOCK_FRAMES][2];
  // The 20000 blocks are a ceiling for the single play: a song that does not end leaves the loop
  // with ended still false.
  for (int n = 0; n < (blocks ? blocks : 20000); ++n) {
    xm::BlockResult result = xm::offline_render(*p, block);
    if (result == xm::BlockResult::SONG_ENDED_NOTHING) break;
    for (auto& f : block) {
      for (int16_t s : f) {
        r.peak = std::max(r.peak, std::abs(static_cast<int>(s)));
        r.clipped += s >= 32767 || s <= -32767;
      }
      // The sum of two 16-bit samples and its half are exact in a float, which lets the
      // second-pass test compare with !=.
      r.mono.push_back((f[0] + f[1]) / 2.0f);
    }
    // Read after the block is rendered, so order 1 row 32 is stored as 256 + 32 = 288 for a block
    // that ends in that row.
    r.positions.push_back(m.current_order << 8 | m.current_row);
    if (result == xm::BlockResult::SONG_ENDED_AFTER_THIS) {
      r.ended = true;
      break;
    }
  }
  xm::offline_close(*p);
  return r;
}

TEST(MusicModule, PlaysToItsEndWithoutClippingAtUnityVolume) {
  Render r = render();
  EXPECT_TRUE(r.ended);
  double seconds = r.mono.size() / double(xm::OUTPUT_RATE);
  EXPECT_GT(seconds, 120.0) << "several minutes";
  EXPECT_LT(seconds, 600.0);
  EXPECT_EQ(r.clipped, 0u);
  // 8192 is a quarter of full scale, and 20 x log10(1/4) is about -12 dB.
  EXPECT_GT(r.peak, 8192) << "louder than -12 dBFS at its peak";
}

// Strength of frequency hz in the samples (Goertzel, Hann window).
double strength(const std::vector<float>& x, size_t from, size_t n, double hz) {
  const double pi = 3.14159265358979323846;
  // The recurrence s0 = x + k * s1 - s2 resonates at hz; the last two states give the squared
  // magnitude. It is not scaled by n, so results compare only between calls with the same n.
  double k = 2 * std::cos(2 * pi * hz / xm::OUTPUT_RATE), s1 = 0, s2 = 0;
  for (size_t i = 0; i < n; ++i) {
    double w = 0.5 - 0.5 * std::cos(2 * pi * i / (n - 1));
    double s0 = x[from + i] * w + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - k * s1 * s2;
}

// Listen by numbers: the melody, heard alone, sounds at concert pitch.
TEST(MusicModule, TheMelodyIsInTune) {
  Render r = render(1);
  static const struct {
    int order, row;
    const char* note;
    double hz;
  } melody[] = {
      {1, 0, "C5", 523.25},  {1, 32, "D5", 587.33}, {1, 48, "G4", 392.00}, {2, 0, "D4", 293.66},
      {2, 4, "B4", 493.88},  {2, 8, "A4", 440.00},  {6, 0, "B4", 493.88},  {10, 4, "G4", 392.00},
      {13, 4, "A4", 440.00}, {16, 0, "D5", 587.33}, {20, 0, "C#5", 554.37},
  };
  for (const auto& m : melody) {
    SCOPED_TRACE(std::string(m.note) + " at order " + std::to_string(m.order) + " row " + std::to_string(m.row));
    // Takes the first block that ends in the row; a row that began and ended within one block
    // would not be found.
    auto block = std::find(r.positions.begin(), r.positions.end(), m.order << 8 | m.row);
    ASSERT_NE(block, r.positions.end());
    // From 40 ms after the block in which the row began, for 300 ms.
    size_t from = (block - r.positions.begin() + 1) * xm::BLOCK_FRAMES + xm::OUTPUT_RATE / 25;
    size_t n = xm::OUTPUT_RATE * 3 / 10;
    // strength() indexes without a check, so the whole span must lie inside the render.
    ASSERT_LE(from + n, r.mono.size());
    double best_cents = 0, best = -1;
    // Tries a semitone either way in steps of 2 cents. For C5 that is from about 493.88 to 554.37
    // Hz, as 1200 cents double the frequency.
    for (int cents = -100; cents <= 100; cents += 2) {
      double s = strength(r.mono, from, n, m.hz * std::pow(2.0, cents / 1200.0));
      if (s > best) {
        best = s;
        best_cents = cents;
      }
    }
    EXPECT_LE(std::abs(best_cents), 10) << "strongest at " << best_cents << " cents";
  }
}

// The loop back to the start is seamless: from two seconds into the second
// pass (before that the last notes of the first still ring out) it sounds
// exactly as the first pass did.
TEST(MusicModule, TheSecondPassSoundsAsTheFirst) {
  Render once = render();
  const size_t second = xm::OUTPUT_RATE;
  // The comparison reaches 10 seconds into the second pass; the other 2 leave room for the
  // alignment and for rounding down to whole blocks.
  const int blocks = static_cast<int>((once.mono.size() + 12 * second) / xm::BLOCK_FRAMES);
  Render twice = render(0, blocks);
  // The second pass begins inside the block in which the order returned to 0.
  size_t wrap = 0;
  // The search starts at block 1, so a found wrap is not 0 and 0 can stand for none.
  for (size_t b = 1; b < twice.positions.size() && !wrap; ++b)
    if (twice.positions[b] >> 8 == 0 && twice.positions[b - 1] >> 8 != 0) wrap = b * xm::BLOCK_FRAMES;
  ASSERT_NE(wrap, 0u);
  size_t start = 0;
  double best = -1;
  // Positions are known only per block, so each frame of this one is tried as the start, and the
  // one whose 4800 frames differ least wins.
  for (size_t at = wrap; at < wrap + xm::BLOCK_FRAMES; ++at) {
    double d = 0;
    for (size_t i = 2 * second; i < 2 * second + 4800; ++i) d += std::abs(twice.mono[at + i] - once.mono[i]);
    if (best < 0 || d < best) {
      best = d;
      start = at;
    }
  }
  size_t differing = 0;
  // With the start fixed, the samples must match exactly over eight seconds, not just closely.
  for (size_t i = 2 * second; i < 10 * second; ++i) differing += twice.mono[start + i] != once.mono[i];
  EXPECT_EQ(differing, 0u);
}

}  // namespace
