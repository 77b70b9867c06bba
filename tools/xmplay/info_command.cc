// --info: the module's header figures and how long it plays.
#include <cstdio>

#include "tools/xmplay/commands.h"
#include "tools/xmplay/song.h"
#include "tools/xmplay/song_clock.h"

namespace xmplay {

int run_info(const Options& options) {
  Song song;
  if (int status = prepare_song(options, 1, song); status != EXIT_OK) return status;
  const PlayerSongInfo& in = song.info;
  std::string duration;
  if (song.ending == RENDER_SONG_REPEATS) {
    duration = "never ends (it jumps back to a part it has played)";
  } else if (!ending_problem(song).empty()) {
    duration = "more than " + format_clock(uint64_t{MAX_RENDER_SECONDS} * 1000);
  } else {
    duration = format_duration(song.frames) + " (" + std::to_string(song.frames) + " frames at 48 kHz)";
  }
  std::printf("file:         %s\n", song.name.c_str());
  std::printf("title:        %s\n", in.title);
  std::printf("channels:     %u\n", in.channel_count);
  std::printf("patterns:     %u\n", in.pattern_count);
  std::printf("instruments:  %u\n", in.instrument_count);
  std::printf("song length:  %u\n", in.song_length);
  std::printf("restart:      %u\n", in.restart_position);
  std::printf("frequencies:  %s\n", in.linear_frequencies ? "linear" : "amiga");
  std::printf("tempo:        %u\n", in.tempo);
  std::printf("bpm:          %u\n", in.bpm);
  if (options.start_order != 0) std::printf("start order:  %u\n", options.start_order);
  std::printf("duration:     %s\n", duration.c_str());
  return std::fflush(stdout) == 0 ? EXIT_OK : EXIT_UNPLAYABLE;
}

}  // namespace xmplay
