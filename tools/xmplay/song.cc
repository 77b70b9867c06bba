// Preparing a module: read, load, check the start order; measuring it.
#include "tools/xmplay/song.h"

#include "tools/xmplay/song_clock.h"

namespace xmplay {

int prepare_song(const std::string& path, const Options& options, uint32_t render_flags, Song& song) {
  song.path = path;
  song.name = module_name(path);
  std::string why;
  if (!read_module(path, song.bytes, &why)) {
    report(song.name, why);
    return EXIT_UNPLAYABLE;
  }
  song.render.reset(open_render(song.bytes, render_flags, &why));
  if (!song.render) {
    report(song.name, why);
    return EXIT_UNPLAYABLE;
  }
  player_render_info(song.render.get(), &song.info);
  if (options.start_order >= song.info.song_length) {
    report(song.name, "--start-order " + std::to_string(options.start_order) + " is beyond the song, which has " +
                          std::to_string(song.info.song_length) + " order positions (0.." +
                          std::to_string(song.info.song_length - 1) + ")");
    return EXIT_USAGE;
  }
  if (options.start_order != 0) player_render_jump_to_order(song.render.get(), options.start_order);
  return EXIT_OK;
}

SongLength measure_song(const Song& song, const Options& options, uint32_t passes) {
  SongLength length;
  std::string why;
  // The measure uses up its render, so it gets one of its own.
  RenderHandle render(open_render(song.bytes, FLAG_NO_LOOP, &why));
  if (!render) {
    length.ending = RENDER_SONG_OVER_LIMIT;
    return length;
  }
  if (options.start_order != 0) player_render_jump_to_order(render.get(), options.start_order);
  // One frame over the longest render tells "too long" from "just fits".
  length.ending = player_render_measure(render.get(), passes, MAX_RENDER_FRAMES + 1, &length.frames);
  return length;
}

std::string shown_title(const PlayerSongInfo& info) {
  std::string title = info.title;
  if (title.find_first_not_of(' ') == std::string::npos) return "(no title)";
  return title;
}

std::string ending_problem(const SongLength& length) {
  if (length.ending == RENDER_SONG_REPEATS) return "the song never ends (it jumps back to a part it has played)";
  if (length.ending == RENDER_SONG_OVER_LIMIT || length.frames > MAX_RENDER_FRAMES)
    return "the song lasts longer than " + format_clock(uint64_t{MAX_RENDER_SECONDS} * 1000);
  return "";
}

}  // namespace xmplay
