// A module made ready for one of xmplay's commands: read, checked, loaded
// once for its header and measured.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/xmplay/options.h"
#include "xmplayer_render.h"

namespace xmplay {

// Exit statuses.
constexpr int EXIT_OK = 0;
constexpr int EXIT_UNPLAYABLE = 1;
constexpr int EXIT_USAGE = 2;

struct Song {
  std::string name;  // for messages
  std::vector<uint8_t> bytes;
  PlayerSongInfo info{};
  int ending = RENDER_SONG_ENDS;  // RENDER_SONG_* of the measured plays
  uint64_t frames = 0;            // frames the measured plays last
};

// Reads and loads the module of the options and measures `passes` plays of
// it from the start order. Returns EXIT_OK, or reports the error and
// returns the exit status.
int prepare_song(const Options& options, uint32_t passes, Song& song);

// Why a song without a fixed length cannot be rendered or timed, or "".
std::string ending_problem(const Song& song);

}  // namespace xmplay
