// Small XM songs for the player interface tests, built with the XM writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/module_writers/xm_writer.h"

namespace api_test {

struct SongShape {
  std::string title = "Test song";
  int order_count = 1;     // each order plays its own pattern
  uint16_t rows = 16;      // rows per pattern
  uint16_t tempo = 3;      // ticks per row
  uint16_t bpm = 125;
};

// Two channels playing a looped saw wave, a new note every other row and
// different notes per order, so that every block of the render differs and
// a device capture can be lined up with the offline render without doubt.
inline std::vector<uint8_t> tone_song(const SongShape& shape) {
  xmw::Song song;
  song.title = shape.title;
  song.channels = 2;
  song.tempo = shape.tempo;
  song.bpm = shape.bpm;
  for (int order = 0; order < shape.order_count; ++order) {
    song.orders.push_back(static_cast<uint8_t>(order));
    xmw::Pattern& p = song.patterns.emplace_back(xmw::Pattern(shape.rows, 2));
    for (int row = 0; row < shape.rows; row += 2) {
      p.at(row, 0) = {.note = static_cast<uint8_t>(37 + (row + 3 * order) % 24), .instrument = 1};
      if (row % 4 == 0) {
        p.at(row, 1) = {.note = static_cast<uint8_t>(25 + (row / 4 + order) % 12),
                        .instrument = 1, .volume = 0x30};
      }
    }
  }
  xmw::Instrument& ins = song.instruments.emplace_back();
  std::vector<int16_t> saw;
  for (int i = 0; i < 64; ++i) saw.push_back(static_cast<int16_t>(-120 + i * 4));
  xmw::Sample& s = ins.samples.emplace_back(xmw::Sample::pcm8(saw));
  s.loop_type = 1;
  s.loop_start = 0;
  s.loop_length = 64;
  return xmw::write(song);
}

}  // namespace api_test
