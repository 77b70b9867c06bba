// Small well-formed modules, written with the XM writer, that together reach
// every part of the format and most effects: the fuzzer's seed corpus, also
// replayed by the tests. Each plays out within a few seconds.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/rich_song.h"
#include "tools/module_writers/xm_writer.h"

namespace xmfuzz {

inline xmw::Sample looped_wave(int frames, int amplitude, uint8_t loop_type) {
  xmw::Sample s = xmw::Sample::pcm8(wave_values(frames, amplitude, frames / 2 > 0 ? frames / 2 : 1));
  s.loop_type = loop_type;
  s.loop_start = static_cast<uint32_t>(frames / 4);
  s.loop_length = static_cast<uint32_t>(frames / 2);
  return s;
}

// Every effect number on channel 0, the E sub-effects on channel 1, a sweep
// of volume-column bytes on channel 2, notes, key-offs and instrument changes
// on channel 3.
inline xmw::Song effects_song() {
  xmw::Song song;
  song.channels = 4;
  song.tempo = 3;
  song.bpm = 200;
  song.orders = {0};
  xmw::Pattern& p = song.patterns.emplace_back(48, 4);
  for (int r = 0; r < 48; ++r) {
    uint8_t effect = static_cast<uint8_t>(r % 36);
    if (effect == 0x0B || effect == 0x0D) effect = 0x0A;  // jumps have a song of their own
    p.at(r, 0) = {static_cast<uint8_t>(r % 4 == 0 ? 37 + r : 0), static_cast<uint8_t>(r % 8 == 0 ? 1 : 0), 0,
                  effect, static_cast<uint8_t>(0x11 * (r % 16) + 3)};
    uint8_t x = static_cast<uint8_t>(r % 16);
    if (x == 6 || x == 0x0E) x = 0x0A;  // pattern loop and delay: see jumps_song
    p.at(r, 1) = {static_cast<uint8_t>(r % 3 == 0 ? 49 : 0), 2, 0, 0x0E, static_cast<uint8_t>(x << 4 | (r % 5 + 1))};
    p.at(r, 2) = {static_cast<uint8_t>(r % 6 == 0 ? 60 : 0), 1, static_cast<uint8_t>(0x10 + r * 5), 0, 0};
    p.at(r, 3) = {static_cast<uint8_t>(r % 5 == 4 ? 97 : 25 + r), static_cast<uint8_t>(r % 3), 0, 0, 0};
  }
  song.instruments.emplace_back().samples = {looped_wave(64, 100, 1)};
  song.instruments.emplace_back().samples = {looped_wave(48, 90, 2)};
  return song;
}

// Volume and panning envelopes of 12 points with sustain and loop, fade-out,
// auto-vibrato, on the Amiga period table.
inline xmw::Song envelopes_song() {
  xmw::Song song;
  song.channels = 2;
  song.flags = 0;
  song.orders = {0};
  xmw::Pattern& p = song.patterns.emplace_back(24, 2);
  p.at(0, 0) = {49, 1};
  p.at(2, 1) = {61, 1, 0, 0x15, 0x08};  // envelope position
  p.at(12, 0) = {97};
  p.at(16, 1) = {0, 0, 0, 0x14, 0x02};  // key off on a later tick
  xmw::Instrument& in = song.instruments.emplace_back();
  in.samples = {looped_wave(80, 110, 1)};
  for (int i = 0; i < 12; ++i) {
    in.volume.points.push_back({static_cast<uint16_t>(i * 6), static_cast<uint16_t>(i % 2 ? 16 : 64)});
    in.panning.points.push_back({static_cast<uint16_t>(i * 5), static_cast<uint16_t>(i * 5)});
  }
  in.volume.sustain = 4, in.volume.loop_start = 2, in.volume.loop_end = 8, in.volume.type = 7;
  in.panning.sustain = 11, in.panning.loop_start = 0, in.panning.loop_end = 11, in.panning.type = 5;
  in.fadeout = 0x800;
  in.vibrato_type = 2, in.vibrato_sweep = 4, in.vibrato_depth = 8, in.vibrato_rate = 32;
  return song;
}

// Every sample kind and loop type, with portamento to each note.
inline xmw::Song samples_song() {
  xmw::Song song;
  song.channels = 3;
  song.orders = {0};
  xmw::Pattern& p = song.patterns.emplace_back(16, 3);
  for (int r = 0; r < 16; r += 2) {
    p.at(r, 0) = {static_cast<uint8_t>(30 + r * 3), static_cast<uint8_t>(1 + r / 4), 0x40, 0x03, 0x20};
    p.at(r, 1) = {static_cast<uint8_t>(90 - r), 2, 0, 0x09, static_cast<uint8_t>(r)};
    p.at(r + 1, 2) = {static_cast<uint8_t>(1 + r * 6), static_cast<uint8_t>(1 + r % 4), 0, 0x08, static_cast<uint8_t>(r * 16)};
  }
  xmw::Instrument& a = song.instruments.emplace_back();
  xmw::Sample s16 = xmw::Sample::pcm16(wave_values(60, 30000, 20));
  s16.loop_type = 2, s16.loop_start = 5, s16.loop_length = 50;
  xmw::Sample s3 = looped_wave(40, 60, 3);
  a.samples = {looped_wave(50, 120, 1), s16, s3};
  for (int n = 0; n < 96; ++n) a.note_map[n] = static_cast<uint8_t>(n % 3);
  xmw::Instrument& b = song.instruments.emplace_back();
  xmw::Sample coded = xmw::Sample::adpcm4({0, 1, 2, 4, 8, 16, 32, 64, -1, -2, -4, -8, -16, -32, -64, -128},
                                          {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 3});
  coded.loop_type = 1, coded.loop_start = 3, coded.loop_length = 20;  // cut at the end
  b.samples = {coded, xmw::Sample::pcm8(wave_values(33, 127, 11))};
  b.note_map.fill(1);
  song.instruments.emplace_back().samples = {looped_wave(8, 127, 2)};
  song.instruments.emplace_back();  // no samples
  return song;
}

// Order jumps, pattern breaks, pattern loops and delays, speed and tempo
// changes and a restart position, on patterns in a scrambled order.
inline xmw::Song jumps_song() {
  xmw::Song song;
  song.channels = 2;
  song.restart = 2;
  song.orders = {0, 2, 1, 3, 2};
  xmw::Pattern& a = song.patterns.emplace_back(8, 2);
  a.at(0, 0) = {49, 1, 0, 0x0E, 0x60};
  a.at(3, 0) = {0, 0, 0, 0x0E, 0x62};  // loop twice
  a.at(4, 1) = {0, 0, 0, 0x0F, 0x02};
  a.at(5, 1) = {0, 0, 0, 0x0E, 0xE2};  // pattern delay
  a.at(6, 0) = {0, 0, 0, 0x0D, 0x03};
  xmw::Pattern& b = song.patterns.emplace_back(6, 2);
  b.at(1, 1) = {55, 1, 0, 0x0F, 0xF0};
  b.at(5, 0) = {0, 0, 0, 0x0B, 0x04};
  xmw::Pattern& c = song.patterns.emplace_back(5, 2);
  c.at(0, 0) = {0, 0, 0, 0x10, 0x20};
  c.at(1, 0) = {0, 0, 0, 0x11, 0x0F};
  c.at(2, 1) = {0, 0, 0, 0x0D, 0x10};  // break to a row beyond the next pattern
  song.patterns.emplace_back(3, 2).at(2, 1) = {60, 1, 0, 0x0F, 0x01};
  song.instruments.emplace_back().samples = {looped_wave(32, 100, 1)};
  return song;
}

// Many channels sounding at once.
inline xmw::Song wide_song() {
  xmw::Song song;
  song.channels = 32;
  song.tempo = 2;
  song.orders = {0};
  xmw::Pattern& p = song.patterns.emplace_back(4, 32);
  for (int c = 0; c < 32; ++c) p.at(0, c) = {static_cast<uint8_t>(13 + c * 2), 1, 0, 0x08, static_cast<uint8_t>(c * 8)};
  p.at(2, 5) = {97};
  song.instruments.emplace_back().samples = {looped_wave(24, 80, 1)};
  return song;
}

// Odd but loadable layouts: short and long headers, a 29-byte instrument
// header, short sample headers, a missing pattern, a pattern without data.
inline xmw::Song layouts_song() {
  xmw::Song song;
  song.channels = 1;
  song.header_size = 300;
  song.bpm = 0;
  song.tempo = 1;
  song.orders = {0, 2, 1};
  song.patterns.emplace_back(2, 1).at(0, 0) = {49, 2};
  song.patterns.emplace_back().rows = 0;  // packed size 0
  song.instruments.emplace_back();        // 29 bytes, no samples
  xmw::Instrument& in = song.instruments.emplace_back();
  in.header_size = 250;
  in.sample_header_size = 18;
  in.samples = {xmw::Sample::pcm8({1, 2, 3, 4, 5, 6, 7, 8}), looped_wave(10, 50, 1)};
  in.note_map.fill(1);
  return song;
}

// The jumps song played looping, with a jump to order 3 requested from
// outside after the first block (see PlayChoice).
inline xmw::Song jumps_looped_song() {
  xmw::Song song = jumps_song();
  song.id_text = std::string("Gy\x03") + "ended Module: ";
  return song;
}

// Steps far longer than the loops they run through: the highest notes,
// slid up further, on one- and two-frame loops, on the Amiga table.
inline xmw::Song pitch_extremes_song() {
  xmw::Song song;
  song.channels = 2;
  song.flags = 0;
  song.tempo = 16;
  song.orders = {0};
  xmw::Pattern& p = song.patterns.emplace_back(4, 2);
  p.at(0, 0) = {96, 1, 0, 0x01, 0xFF};
  p.at(0, 1) = {90, 2, 0, 0x01, 0xFF};
  p.at(2, 0) = {0, 0, 0, 0x00, 0xCF};  // arpeggio on top
  p.at(2, 1) = {1, 1, 0, 0x02, 0xFF};
  xmw::Sample one = xmw::Sample::pcm8({100});
  one.loop_type = 1, one.loop_start = 0, one.loop_length = 1;
  xmw::Sample two = xmw::Sample::pcm8({100, -100});
  two.loop_type = 2, two.loop_start = 0, two.loop_length = 2;
  for (xmw::Sample* s : {&one, &two}) s->relative_note = 127, s->finetune = 127;
  song.instruments.emplace_back().samples = {one};
  song.instruments.emplace_back().samples = {two};
  return song;
}

inline xmw::Song tiny_song() {
  xmw::Song song;
  song.channels = 1;
  song.orders = {0};
  song.patterns.emplace_back(1, 1);
  return song;
}

inline std::vector<std::pair<std::string, xmw::Song>> seed_songs() {
  return {{"rich", rich_song()},
          {"effects", effects_song()},
          {"envelopes", envelopes_song()},
          {"samples", samples_song()},
          {"jumps", jumps_song()},
          {"jumps-looped", jumps_looped_song()},
          {"wide", wide_song()},
          {"layouts", layouts_song()},
          {"pitch-extremes", pitch_extremes_song()},
          {"tiny", tiny_song()}};
}

}  // namespace xmfuzz
