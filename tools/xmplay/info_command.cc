// --info: each module's header figures and how long it plays.
#include <algorithm>
#include <cstdio>
#include <string>

#include "tools/xmplay/commands.h"
#include "tools/xmplay/display_text.h"
#include "tools/xmplay/song.h"
#include "tools/xmplay/song_clock.h"

namespace xmplay {

namespace {

std::string counted(uint32_t count, const char* thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// "MOD (M.K.), 4 channels, 31 samples": a MOD module has one instrument per sample slot.
std::string format_line(const Song& song) {
  std::string format = player_render_format(song.render.get());
  bool mod = format.rfind("MOD", 0) == 0;
  return format + ", " + counted(song.info.channel_count, "channel") + ", " +
         counted(song.info.instrument_count, mod ? "sample" : "instrument");
}

int describe(const std::string& path, const Options& options, bool first) {
  Song song;
  if (int status = prepare_song(path, options, FLAG_NO_LOOP, song); status != EXIT_OK) return status;
  SongLength length = measure_song(song, options, 1);
  const PlayerSongInfo& in = song.info;
  std::string duration, ending;
  if (length.ending == RENDER_SONG_TOO_LONG) {
    duration = "too long to measure (played as a song that never ends)";
  } else if (!ending_problem(length).empty()) {
    duration = "more than " + format_clock(uint64_t{MAX_RENDER_SECONDS} * 1000);
  } else {
    duration = format_duration(length.frames) + " (" + std::to_string(length.frames) + " frames at 48 kHz)";
  }
  if (length.ending == RENDER_SONG_REPEATS) {
    // From a later start order the pass may close on a row the song reaches
    // after its jump back, not on the row it jumps to.
    ending = std::string(options.start_order != 0 ? "comes back to order " : "jumps back to order ") +
             std::to_string(length.loop_order) + ", row " + std::to_string(length.loop_row) +
             " (the duration is one pass up to there)";
  } else if (length.ending == RENDER_SONG_ENDS) {
    ending = "at the end of the order list";
  }
  std::string warning = player_render_warning(song.render.get());
  if (!first) std::printf("\n");
  std::printf("file:         %s\n", terminal_text(song.name).c_str());
  std::printf("title:        %s\n", shown_title(song).c_str());
  std::printf("format:       %s\n", format_line(song).c_str());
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
  if (!ending.empty()) std::printf("ending:       %s\n", ending.c_str());
  if (!warning.empty()) std::printf("warning:      %s\n", warning.c_str());
  return flush_standard_output() ? EXIT_OK : EXIT_UNPLAYABLE;
}

}  // namespace

int run_info(const Options& options) {
  int worst = EXIT_OK;
  bool first = true;
  for (const std::string& path : options.module_paths) {
    int status = guard_memory(path, [&] { return describe(path, options, first); });
    if (status == EXIT_OK) first = false;
    worst = std::max(worst, status);
  }
  return worst;
}

}  // namespace xmplay
