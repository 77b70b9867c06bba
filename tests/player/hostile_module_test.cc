// Modules with header fields at their extremes, loaded and played: each loads
// or fails with a reason, renders without reading outside its song, and stays
// within the loader's memory bound.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "tests/support/render_one/render_one.h"
#include "tools/module_writers/xm_writer.h"

namespace {

using xm::LoadFailure;

// Two channels playing one looped sample through an instrument with
// envelopes; every case changes one thing of it.
xmw::Song base_song() {
  xmw::Song song;
  song.channels = 2;
  song.orders = {0};
  xmw::Pattern& p = song.patterns.emplace_back(4, 2);
  p.at(0, 0) = {49, 1, 0, 0x04, 0x88};
  p.at(1, 1) = {30, 1, 0x40, 0x0A, 0x0F};
  p.at(3, 0) = {97};
  xmw::Instrument& in = song.instruments.emplace_back();
  std::vector<int16_t> values;
  for (int i = 0; i < 64; ++i) values.push_back(static_cast<int16_t>(i * 4 - 128));
  xmw::Sample& s = in.samples.emplace_back(xmw::Sample::pcm8(values));
  s.loop_type = 1, s.loop_start = 8, s.loop_length = 48;
  in.volume.points = {{0, 64}, {4, 32}, {8, 64}};
  in.volume.type = 7, in.volume.sustain = 1, in.volume.loop_start = 0, in.volume.loop_end = 2;
  in.panning.points = {{0, 0}, {6, 64}};
  in.panning.type = 1;
  in.fadeout = 0xFFFF;
  return song;
}

xmw::Sample& first_sample(xmw::Song& s) { return s.instruments[0].samples[0]; }

// Modules far from well-formed whose outcome does not hinge on one rule.
constexpr int EITHER = -1;

void put32(std::vector<uint8_t>& file, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Header sizes too large to write out: set in the written file instead.
void module_header_size(std::vector<uint8_t>& file, uint32_t size) { put32(file, 60, size); }
void first_instrument_header_size(const xmw::Song& song, std::vector<uint8_t>& file, uint32_t size) {
  xmw::Song without = song;
  without.instruments.clear();
  put32(file, xmw::write(without).size(), size);
}

struct Case {
  const char* name;
  std::function<void(xmw::Song&)> change;
  int loads;             // 1, 0 or EITHER
  LoadFailure failure;   // when it must fail
  std::function<void(const xmw::Song&, std::vector<uint8_t>&)> patch = nullptr;
};

void expect_clean(const Case& c, const std::vector<uint8_t>& file, xm::Player& p) {
  render_one::RunReport r = render_one::load_and_render(p, file.data(), file.size());
  if (c.loads != EITHER) {
    EXPECT_EQ(r.loaded, c.loads == 1) << c.name << ": " << r.why.text;
  }
  if (c.loads == 0) {
    EXPECT_EQ(r.why.failure, c.failure) << c.name << ": " << r.why.text;
  }
  if (r.loaded) {
    EXPECT_GT(r.blocks_rendered, 0u) << c.name;
  } else {
    EXPECT_NE(r.why.failure, xm::LOAD_OK) << c.name;
    EXPECT_NE(r.why.text[0], '\0') << c.name;
  }
  EXPECT_LE(r.heap_bytes, xm::load_memory_bound(file.size())) << c.name;
}

TEST(HostileModule, HeaderFieldsAtTheirExtremes) {
  auto envelope_indices_255 = [](xmw::Envelope& e) {
    e.point_count = 255;
    e.sustain = e.loop_start = e.loop_end = 255;
    e.type = 7;
  };
  const Case cases[] = {
      // Counts: 0, 1 and the largest.
      {"song length 0", [](xmw::Song& s) { s.song_length = 0; }, 0, xm::LOAD_BAD_SONG_LENGTH},
      {"song length 256", [](xmw::Song& s) { s.song_length = 256; }, 1, {}},
      {"song length 65535", [](xmw::Song& s) { s.song_length = 65535; }, 0, xm::LOAD_BAD_SONG_LENGTH},
      {"channels 0", [](xmw::Song& s) { s.channels = 0; }, 0, xm::LOAD_BAD_CHANNEL_COUNT},
      {"channels 1 (patterns written for 2)", [](xmw::Song& s) { s.channels = 1; }, EITHER, {}},
      {"channels 0xFFFF", [](xmw::Song& s) { s.channels = 0xFFFF; }, 0, xm::LOAD_BAD_CHANNEL_COUNT},
      {"channels 0x140: low byte 64",
       [](xmw::Song& s) {
         s.channels = 0x140;
         s.patterns[0] = xmw::Pattern(4, 64);
         s.patterns[0].at(0, 63) = {49, 1};
       },
       1, {}},
      {"pattern count 0", [](xmw::Song& s) { s.pattern_count = 0; }, 0, xm::LOAD_NO_PATTERNS},
      // The file ends among the pattern headers: what is there plays.
      {"pattern count 65535", [](xmw::Song& s) { s.pattern_count = 65535; }, 1, {}},
      {"order table of 256 entries to pattern 255",
       [](xmw::Song& s) { s.orders.assign(256, 255); }, 1, {}},
      {"instrument count 0", [](xmw::Song& s) { s.instrument_count = 0; }, 1, {}},
      {"instrument count 0x100: low byte 0", [](xmw::Song& s) { s.instrument_count = 0x100; }, 1, {}},
      // 254 of them missing: empty and silent.
      {"instrument count 255", [](xmw::Song& s) { s.instrument_count = 255; }, 1, {}},
      {"16 samples", [](xmw::Song& s) { s.instruments[0].samples.resize(16, first_sample(s)); }, 1, {}},
      {"17 samples", [](xmw::Song& s) { s.instruments[0].samples.resize(17, first_sample(s)); }, 0,
       xm::LOAD_TOO_MANY_SAMPLES},
      {"sample count 0x100: low byte 0", [](xmw::Song& s) { s.instruments[0].sample_count = 0x100; }, EITHER, {}},
      // Sample lengths near 4,194,304 frames, with the data cut short.
      {"4,194,303 frames", [](xmw::Song& s) { first_sample(s).length_bytes = 4194303; }, 1, {}},
      {"4,194,304 frames", [](xmw::Song& s) { first_sample(s).length_bytes = 4194304; }, 0,
       xm::LOAD_SAMPLE_TOO_LONG},
      {"16-bit, 8,388,607 bytes",
       [](xmw::Song& s) {
         first_sample(s).type_byte = 0x11;
         first_sample(s).length_bytes = 8388607;
       },
       1, {}},
      {"16-bit, 8,388,608 bytes",
       [](xmw::Song& s) {
         first_sample(s).type_byte = 0x11;
         first_sample(s).length_bytes = 8388608;
       },
       0, xm::LOAD_SAMPLE_TOO_LONG},
      {"4-bit coded, 4,194,303 frames",
       [](xmw::Song& s) {
         first_sample(s).packing_byte = 0xAD;
         first_sample(s).length_bytes = 4194303;
       },
       1, {}},
      {"length 0xFFFFFFFF", [](xmw::Song& s) { first_sample(s).length_bytes = 0xFFFFFFFF; }, 0,
       xm::LOAD_SAMPLE_TOO_LONG},
      // Header sizes 0 and huge.
      {"module header size 0", [](xmw::Song& s) { s.header_size = 0; }, EITHER, {}},
      {"module header size 0xFFFFFFFF", [](xmw::Song&) {}, EITHER, {},
       [](const xmw::Song&, std::vector<uint8_t>& f) { module_header_size(f, 0xFFFFFFFF); }},
      {"module header size 0x7FFFFFFF", [](xmw::Song&) {}, EITHER, {},
       [](const xmw::Song&, std::vector<uint8_t>& f) { module_header_size(f, 0x7FFFFFFF); }},
      {"instrument header size 0", [](xmw::Song& s) { s.instruments[0].header_size = 0; }, EITHER, {}},
      {"instrument header size 0xFFFFFFFF", [](xmw::Song&) {}, EITHER, {},
       [](const xmw::Song& s, std::vector<uint8_t>& f) { first_instrument_header_size(s, f, 0xFFFFFFFF); }},
      {"instrument header size 0x80000000", [](xmw::Song&) {}, EITHER, {},
       [](const xmw::Song& s, std::vector<uint8_t>& f) { first_instrument_header_size(s, f, 0x80000000); }},
      {"sample header size 0", [](xmw::Song& s) { s.instruments[0].sample_header_size = 0; }, EITHER, {}},
      {"sample header size 41", [](xmw::Song& s) { s.instruments[0].sample_header_size = 41; }, 0,
       xm::LOAD_BAD_SAMPLE_HEADER_SIZE},
      {"pattern header length 0xFFFFFFFF", [](xmw::Song& s) { s.patterns[0].header_length = 0xFFFFFFFF; },
       EITHER, {}},
      // Envelopes of 255 points with sustain and loop indices 255.
      {"volume envelope indices 255", [=](xmw::Song& s) { envelope_indices_255(s.instruments[0].volume); }, 1, {}},
      {"panning envelope indices 255", [=](xmw::Song& s) { envelope_indices_255(s.instruments[0].panning); }, 1,
       {}},
      {"envelope loop end before its start",
       [](xmw::Song& s) {
         xmw::Envelope& e = s.instruments[0].volume;
         e.points.assign(12, {0xFFFF, 0xFFFF});
         e.loop_start = 11, e.loop_end = 0, e.sustain = 12;
       },
       1, {}},
      // Sample maps of 16 and more, and onto missing samples.
      {"sample map of 16", [](xmw::Song& s) { s.instruments[0].note_map.fill(16); }, 1, {}},
      {"sample map of 255", [](xmw::Song& s) { s.instruments[0].note_map.fill(255); }, 1, {}},
      {"sample map onto a missing sample", [](xmw::Song& s) { s.instruments[0].note_map.fill(15); }, 1, {}},
      // Loop points beyond the sample.
      {"loop start beyond the end",
       [](xmw::Song& s) { first_sample(s).loop_start_bytes = 1000; }, 1, {}},
      {"loop start + length wrapping 32 bits",
       [](xmw::Song& s) {
         first_sample(s).loop_start_bytes = 0xFFFFFFF0;
         first_sample(s).loop_length_bytes = 0x20;
       },
       1, {}},
      {"ping-pong loop of 0xFFFFFFFF",
       [](xmw::Song& s) {
         first_sample(s).type_byte = 2;
         first_sample(s).loop_length_bytes = 0xFFFFFFFF;
       },
       1, {}},
      {"loop type 3", [](xmw::Song& s) { first_sample(s).type_byte = 3; }, 1, {}},
      {"one-frame forward loop",
       [](xmw::Song& s) {
         first_sample(s).loop_start = 63;
         first_sample(s).loop_length = 1;
       },
       1, {}},
      // Patterns at their largest and beyond.
      {"256 rows of 64 channels, every cell a note",
       [](xmw::Song& s) {
         s.channels = 64;
         s.patterns[0] = xmw::Pattern(256, 64);
         for (int r = 0; r < 256; ++r)
           for (int c = 0; c < 64; ++c) s.patterns[0].at(r, c) = {static_cast<uint8_t>(1 + (r + c) % 96), 1, 0, 0, 0};
       },
       1, {}},
      {"257 rows", [](xmw::Song& s) { s.patterns[0] = xmw::Pattern(257, 2); }, 0, xm::LOAD_BAD_ROW_COUNT},
      {"0 rows without data", [](xmw::Song& s) { s.patterns[0] = xmw::Pattern(0, 2); s.patterns[0].cells.clear(); },
       1, {}},
      // Tempo at its extremes.
      {"BPM 1", [](xmw::Song& s) { s.bpm = 1; }, 1, {}},
      {"BPM 255", [](xmw::Song& s) { s.bpm = 255; }, 1, {}},
      {"BPM 0xFFFF", [](xmw::Song& s) { s.bpm = 0xFFFF; }, 1, {}},
      {"speed 0", [](xmw::Song& s) { s.tempo = 0; }, 1, {}},
      {"speed 0xFFFF", [](xmw::Song& s) { s.tempo = 0xFFFF; }, 1, {}},
      {"restart beyond the song", [](xmw::Song& s) { s.restart = 0xFFFF; }, 1, {}},
      // Played looping, with a jump requested from outside (see PlayChoice).
      {"looping, restart beyond the song",
       [](xmw::Song& s) {
         s.restart = 0xFFFF;
         s.id_text = "GxTENDED MODULE: ";
       },
       1, {}},
      {"looping, jump to order 255 of 256 missing patterns",
       [](xmw::Song& s) {
         s.orders.assign(256, 200);
         s.id_text = std::string("Gy\xFF") + "ENDED MODULE: ";
       },
       1, {}},
      {"jump beyond the song",
       [](xmw::Song& s) { s.id_text = std::string("Ey\xFE") + "ENDED MODULE: "; }, 1, {}},
  };
  auto p = std::make_unique<xm::Player>();
  for (const Case& c : cases) {
    xmw::Song song = base_song();
    c.change(song);
    std::vector<uint8_t> file = xmw::write(song);
    if (c.patch) c.patch(song, file);
    expect_clean(c, file, *p);
  }
}

// Effects whose parameters reach furthest: all of them at 0xFF and at 0 on
// every tick of a row, with the sample offset, global volume and tempo
// effects among them.
TEST(HostileModule, EveryEffectAtItsExtremeParameters) {
  auto p = std::make_unique<xm::Player>();
  for (int param : {0x00, 0x0F, 0xF0, 0xFF}) {
    xmw::Song song = base_song();
    song.channels = 4;
    song.patterns[0] = xmw::Pattern(40, 4);
    for (int r = 0; r < 40; ++r) {
      uint8_t effect = static_cast<uint8_t>(r == 0x0B || r == 0x0D ? 0x0A : r);  // no jumps: every row plays
      uint8_t v = static_cast<uint8_t>(param);
      song.patterns[0].at(r, 0) = {static_cast<uint8_t>(r % 2 ? 96 : 1), 1, v, effect, v};
      song.patterns[0].at(r, 1) = {0, 0, static_cast<uint8_t>(0x60 + r % 10 * 16 + (param & 15)), 0x0E,
                                   static_cast<uint8_t>(r % 16 << 4 | (param & 15))};
      song.patterns[0].at(r, 2) = {static_cast<uint8_t>(r % 3 ? 0 : 49), 1, 0, static_cast<uint8_t>(0x10 + r % 18), v};
      song.patterns[0].at(r, 3) = {static_cast<uint8_t>(r % 2 ? 97 : 60), 1, 0, 0x09, v};
    }
    Case c{"effect parameter sweep", nullptr, 1, {}};
    expect_clean(c, xmw::write(song), *p);
  }
}

// The fastest and slowest steps through the shortest loops and through a
// long sample cut short: notes at both ends of the range, relative notes and
// fine-tunes at their extremes, portamentos run to their limits and
// arpeggios on top, on both frequency tables.
TEST(HostileModule, ExtremePitchesOnShortLoopsAndLongSamples) {
  auto p = std::make_unique<xm::Player>();
  for (uint16_t flags : {0, 1}) {
    for (int8_t relative : {int8_t{127}, int8_t{-128}}) {
      xmw::Song song = base_song();
      song.flags = flags;
      song.channels = 6;
      song.tempo = 31;  // portamento effects run on 30 ticks of each row
      song.patterns[0] = xmw::Pattern(8, 6);
      for (int c = 0; c < 6; ++c) {
        uint8_t note = static_cast<uint8_t>(c % 2 ? 96 : 1);
        uint8_t slide = c % 2 ? 0x01 : 0x02;  // up for the high note, down for the low one
        song.patterns[0].at(0, c) = {note, static_cast<uint8_t>(1 + c / 2), 0, slide, 0xFF};
        for (int r = 1; r < 8; ++r)
          song.patterns[0].at(r, c) = {0, 0, 0, static_cast<uint8_t>(r % 2 ? slide : 0x00), 0xFF};
      }
      song.instruments.resize(3, song.instruments[0]);
      xmw::Sample one = xmw::Sample::pcm8({100});
      one.loop_type = 1, one.loop_start = 0, one.loop_length = 1;
      xmw::Sample two = xmw::Sample::pcm8({100, -100});
      two.loop_type = 2, two.loop_start = 0, two.loop_length = 2;
      xmw::Sample cut = xmw::Sample::pcm8({1, 2, 3});
      cut.length_bytes = 4194303;  // the last sample: the file ends inside it
      cut.loop_type = 2, cut.loop_start = 4194300, cut.loop_length = 3;
      song.instruments[0].samples = {one};
      song.instruments[1].samples = {two};
      song.instruments[2].samples = {cut};
      for (auto& in : song.instruments) {
        in.samples[0].relative_note = relative;
        in.samples[0].finetune = relative;
        in.vibrato_type = 0, in.vibrato_depth = 15, in.vibrato_rate = 255;
      }
      Case c{"extreme pitches", nullptr, 1, {}};
      expect_clean(c, xmw::write(song), *p);
    }
  }
}

}  // namespace
