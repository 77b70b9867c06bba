// Small well-formed MOD modules, written with the MOD writer: the fuzzer's
// MOD seeds (every header layout, every effect 0..F and E0..EF), also
// replayed by the tests. Each plays out within a few seconds.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/module_writers/mod_writer.h"

namespace xmfuzz {

inline std::vector<int8_t> mod_wave(int frames) {
  std::vector<int8_t> data(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) data[static_cast<size_t>(i)] = static_cast<int8_t>((i * 13) % 160 - 80);
  return data;
}

// Effects 0..F on channel 0 (jumps only at the end), E0..EF on channel 1,
// notes across the table with changing samples on the others.
inline modw::Song mod_song(const std::string& signature, int channels, int sample_slots) {
  modw::Song song;
  song.title = "seed " + signature;
  song.signature = signature;
  song.sample_slots = sample_slots;
  song.orders = {0, 1};
  for (int p = 0; p < 2; ++p) {
    modw::Pattern& pattern = song.patterns.emplace_back(modw::Pattern(channels));
    for (int r = 0; r < 32; ++r) {
      uint8_t effect = static_cast<uint8_t>(r % 16);
      if (effect == 0x0B || effect == 0x0D || effect == 0x0F) effect = 0x0A;
      pattern.at(r, 0) = {r % 4 == 0 ? modw::note_period(36 + r) : uint16_t{0}, static_cast<uint8_t>(r % 8 == 0 ? 1 : 0),
                          effect, static_cast<uint8_t>(0x11 * (r % 16) + 3)};
      uint8_t x = static_cast<uint8_t>(r % 16);
      if (x == 6 || x == 0x0E) x = 0x0A;  // loops and delays of their own below
      pattern.at(r, 1) = {r % 3 == 0 ? modw::note_period(48) : uint16_t{0}, 2, 0x0E,
                          static_cast<uint8_t>(x << 4 | (r % 5 + 1))};
      for (int c = 2; c < channels; ++c)
        if ((r + c) % 5 == 0) pattern.at(r, c) = {modw::note_period(36 + (r * 7 + c) % 36), static_cast<uint8_t>(1 + c % 3), 0, 0};
    }
    pattern.at(8, 0) = {0, 0, 0x0E, 0x60};
    pattern.at(12, 0) = {0, 0, 0x0E, 0x62};
    pattern.at(14, 0) = {0, 0, 0x0E, 0xE2};
    pattern.at(16, 0) = {0, 0, 0x0F, 0x90};
    pattern.at(31, 0) = p == 0 ? modw::Cell{0, 0, 0x0D, 0x10} : modw::Cell{0, 0, 0x0B, 0x00};
  }
  song.samples.push_back(modw::make_sample(mod_wave(600), 50, 200));
  song.samples.back().finetune = 0x0E;
  song.samples.push_back(modw::make_sample(mod_wave(300)));
  song.samples.back().finetune = 3;
  song.samples.back().volume = 48;
  song.samples.push_back(modw::make_sample(mod_wave(128), 0, 64));
  return song;
}

inline std::vector<std::pair<std::string, modw::Song>> mod_seed_songs() {
  return {
      {"mod_mk", mod_song("M.K.", 4, 31)},
      {"mod_8chn", mod_song("8CHN", 8, 31)},
      {"mod_flt8", mod_song("FLT8", 8, 31)},
      {"mod_16ch", mod_song("16CH", 16, 31)},
      {"mod_15_samples", mod_song("", 4, 15)},
  };
}

}  // namespace xmfuzz
