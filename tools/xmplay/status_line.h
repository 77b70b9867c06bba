// What xmplay shows while a song plays: the live status line of a terminal
// and the progress line written now and then elsewhere.
#pragma once

#include <cstdint>
#include <string>

namespace xmplay {

struct PlayState {
  std::string title;
  uint32_t order = 0;        // order position being heard, 0-based
  uint32_t song_length = 0;  // order positions
  uint32_t row = 0;
  uint64_t position_ms = 0;  // in the song, moved by jumps
  uint64_t song_ms = 0;      // one pass of the song; 0 when unknown
  uint32_t volume = 25;      // 0..25
  uint32_t left_level = 0;   // mean absolute sample value, 0..32767
  uint32_t right_level = 0;
  uint64_t muted_channels = 0;  // bit k: channel k + 1
  uint32_t channel_count = 0;
  bool paused = false;
  bool looping = false;
  uint32_t file_number = 1;  // of the modules given, from 1
  uint32_t file_count = 1;
};

// One line, e.g.
//   order 03/12  row 17  0:42 / 2:34  paused  vol 25  mute 1,4-6  L ######-- R #####---  file 2 of 7  "Title"
// fitted to `width` columns: whole fields dropped, the least important first
// (file, meters, loop, volume, position, paused; the time last), then the
// title in what room is left.
std::string status_line(const PlayState& s, int width);

// The song's muted channels as "mute 1,4-6"; "" when none is.
std::string muted_text(uint64_t muted_channels, uint32_t channel_count);

// e.g. "0:40 / 2:34  order 03/12  row 17"
std::string progress_line(const PlayState& s);

// "Title" in quotes; the stand-in "(no title)" as it is.
std::string quoted_title(const std::string& title);

// Cells of a level meter: 0 to `cells` over -40..0 dB of full scale.
int meter_cells(uint32_t level, int cells);

}  // namespace xmplay
