// Preparing a module: read, load, check the start order, measure.
#include "tools/xmplay/song.h"

#include "tools/xmplay/module_file.h"
#include "tools/xmplay/song_clock.h"

namespace xmplay {

int prepare_song(const Options& options, uint32_t passes, Song& song) {
  song.name = module_name(options.module_path);
  std::string why;
  if (!read_module(options.module_path, song.bytes, &why)) {
    report(song.name, why);
    return EXIT_UNPLAYABLE;
  }
  PlayerRender* render = open_render(song.bytes, FLAG_NO_LOOP, &why);
  if (!render) {
    report(song.name, why);
    return EXIT_UNPLAYABLE;
  }
  player_render_info(render, &song.info);
  if (options.start_order >= song.info.song_length) {
    player_render_close(render);
    report(song.name, "--start-order " + std::to_string(options.start_order) + " is beyond the song, which has " +
                          std::to_string(song.info.song_length) + " order positions (0.." +
                          std::to_string(song.info.song_length - 1) + ")");
    return EXIT_USAGE;
  }
  if (options.start_order != 0) player_render_jump_to_order(render, options.start_order);
  // One frame over the longest render tells "too long" from "just fits".
  song.ending = player_render_measure(render, passes, MAX_RENDER_FRAMES + 1, &song.frames);
  player_render_close(render);
  return EXIT_OK;
}

std::string ending_problem(const Song& song) {
  if (song.ending == RENDER_SONG_REPEATS) return "the song never ends (it jumps back to a part it has played)";
  if (song.ending == RENDER_SONG_OVER_LIMIT || song.frames > MAX_RENDER_FRAMES)
    return "the song lasts longer than " + format_clock(uint64_t{MAX_RENDER_SECONDS} * 1000);
  return "";
}

}  // namespace xmplay
