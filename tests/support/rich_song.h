// A module that uses every part of the format the loader reads: packed,
// unpacked and empty patterns, a missing pattern, envelopes, an instrument
// without samples, and 8-bit, 16-bit and 4-bit coded samples with loops.
#pragma once

#include <cmath>

#include "tools/module_writers/xm_writer.h"

inline std::vector<int16_t> wave_values(int frames, int amplitude, int period) {
  std::vector<int16_t> v;
  for (int i = 0; i < frames; ++i)
    v.push_back(static_cast<int16_t>(std::lround(amplitude * std::sin(6.283185307 * i / period))));
  return v;
}

inline xmw::Song rich_song() {
  xmw::Song song;
  song.title = "Rich\x01 song";
  song.channels = 4;
  song.restart = 1;
  song.orders = {0, 1, 2, 3, 0};  // pattern 3 is not stored

  xmw::Pattern& packed = song.patterns.emplace_back(8, 4);
  packed.at(0, 0) = {49, 1, 0x40, 0x0F, 0x06};
  packed.at(0, 3) = {61, 3, 0, 0x01, 0x20};
  packed.at(2, 1) = {97, 0, 0x10, 0, 0};
  packed.at(4, 2) = {25, 1, 0, 0x0E, 0x91};
  packed.at(7, 0) = {0, 0, 0, 0x0D, 0};
  xmw::Pattern& unpacked = song.patterns.emplace_back(4, 4);
  unpacked.coding = xmw::CellCoding::unpacked;
  unpacked.at(1, 1) = {50, 3, 0x30, 0x04, 0x44};
  unpacked.at(3, 3) = {0, 2, 0, 0x0C, 0x20};
  song.patterns.emplace_back().rows = 16;  // packed size 0

  xmw::Instrument& lead = song.instruments.emplace_back();
  lead.name = "lead";
  xmw::Sample s8 = xmw::Sample::pcm8(wave_values(40, 100, 20));
  s8.loop_type = 1, s8.loop_start = 10, s8.loop_length = 20;
  s8.volume = 48, s8.finetune = -16, s8.panning = 96, s8.relative_note = 12;
  xmw::Sample s16 = xmw::Sample::pcm16(wave_values(32, 20000, 16));
  s16.loop_type = 2, s16.loop_start = 8, s16.loop_length = 16;
  xmw::Sample s4 = xmw::Sample::adpcm4({0, 1, 2, 4, 8, 16, 32, 64, -1, -2, -4, -8, -16, -32, -64, -128},
                                       {1, 2, 3, 9, 10, 11, 0, 4, 12, 5, 13, 6, 14, 7, 15, 1, 2,
                                        3, 9, 10, 11, 0, 4, 12, 5, 13, 6, 14, 7, 15, 8, 8, 3});
  lead.samples = {s8, s16, s4};
  for (int n = 0; n < 96; ++n) lead.note_map[n] = static_cast<uint8_t>(n / 32);
  lead.volume.points = {{0, 64}, {10, 32}, {20, 48}, {40, 0}};
  lead.volume.sustain = 1, lead.volume.loop_start = 1, lead.volume.loop_end = 2, lead.volume.type = 7;
  lead.panning.points = {{0, 32}, {8, 0}, {16, 64}};
  lead.panning.type = 1;
  lead.vibrato_type = 1, lead.vibrato_sweep = 8, lead.vibrato_depth = 4, lead.vibrato_rate = 20;
  lead.fadeout = 0x300;

  song.instruments.emplace_back().name = "silent";  // no samples: a 29-byte header

  xmw::Instrument& bass = song.instruments.emplace_back();
  xmw::Sample last = xmw::Sample::pcm16(wave_values(30, 12000, 10));
  last.loop_type = 2, last.loop_start = 6, last.loop_length = 24;  // ends at the sample's end
  bass.samples = {last};
  return song;
}
