// Songs written for the xmplay tests: a steady tone whose every frame is
// sounding, laid out in orders whose lengths are easy to count.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/module_writers/xm_writer.h"

namespace xmplay_test {

// One instrument: a looped constant sample, so every mixed frame after the
// ramp-in is far from 0 and the end of a song shows to the frame.
inline xmw::Instrument steady_instrument() {
  xmw::Instrument in;
  xmw::Sample& s = in.samples.emplace_back(xmw::Sample::pcm8(std::vector<int16_t>(64, 90)));
  s.loop_type = 1;
  s.loop_length = 64;
  return in;
}

// `orders` order positions, each its own pattern of `rows` rows, with a note
// on row 0 of every channel of pattern 0 that sounds to the end.
inline xmw::Song steady_song(int orders, uint16_t rows, int channels, uint16_t speed, uint16_t bpm) {
  xmw::Song song;
  song.title = "steady";
  song.channels = static_cast<uint16_t>(channels);
  song.tempo = speed;
  song.bpm = bpm;
  for (int o = 0; o < orders; ++o) {
    song.orders.push_back(static_cast<uint8_t>(o));
    song.patterns.emplace_back(rows, channels);
  }
  for (int c = 0; c < channels; ++c) song.patterns[0].at(0, c) = {49, 1};
  song.instruments.push_back(steady_instrument());
  return song;
}

// The render and info tests' song: 2 orders of 16 rows at speed 3, 125 BPM
// (960 frames a tick), so one play lasts 2 x 16 x 3 x 960 = 92,160 frames;
// it restarts at order 1, so every later play lasts 46,080 frames.
inline xmw::Song tune() {
  xmw::Song song = steady_song(2, 16, 4, 3, 125);
  song.title = "xmplay test tune";
  song.restart = 1;
  song.flags = 0;  // Amiga frequency table
  song.patterns[1].at(0, 1) = {61, 1};
  return song;
}
constexpr uint64_t TUNE_FIRST_PLAY_FRAMES = 92160;
constexpr uint64_t TUNE_LATER_PLAY_FRAMES = 46080;

// Jumps back to order 0 (B00) on its last row: it never ends.
inline xmw::Song endless() {
  xmw::Song song = steady_song(2, 8, 1, 3, 125);
  song.patterns[1].at(7, 0).effect = 0xB;
  return song;
}

// Names as trackers write them: a tab, quotes and a backslash, padding, code
// page 437 (0x81 u umlaut, 0xE1 sharp s), and an instrument without samples
// that carries only a message.
inline xmw::Song named() {
  xmw::Song song = steady_song(1, 8, 2, 3, 125);
  song.title = "Say \"hi\"\t\\o/   ";
  song.tracker = "FastTracker v2.00";
  song.instruments[0].name = "Lead";
  song.instruments[0].samples[0].name = "lead sample";
  song.instruments.emplace_back().name = "Gr\x81\xE1" "e to all";
  return song;
}

}  // namespace xmplay_test
