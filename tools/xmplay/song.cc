// Preparing a module: read, load, check the start order; measuring its passes.
#include "tools/xmplay/song.h"

#include <algorithm>

#include "tools/xmplay/song_clock.h"

namespace xmplay {

int prepare_song(const std::string& path, const Options& options, uint32_t render_flags, Song& song) {
  song.path = path;
  song.name = module_name(path);
  auto refuse = [&](int kind, const std::string& why, int status) {
    song.problem_kind = kind;
    song.problem = why;
    report(song.name, why);
    return status;
  };
  std::string why;
  int kind = PLAYER_OK;
  if (!read_module(path, song.bytes, &why, &kind)) return refuse(kind, why, EXIT_UNPLAYABLE);
  song.render.reset(open_render(song.bytes, render_flags, &why, &kind));
  if (!song.render) return refuse(kind, why, EXIT_UNPLAYABLE);
  player_render_set_rate(song.render.get(), options.rate);  // a rate the options accepted
  player_render_set_muted_channels(song.render.get(), options.muted_channels);
  player_render_info(song.render.get(), &song.info);
  if (options.start_order >= song.info.song_length) {
    return refuse(USAGE_PROBLEM,
                  "--start-order " + std::to_string(options.start_order) + " is beyond the song, which has " +
                      std::to_string(song.info.song_length) + " order positions (0.." +
                      std::to_string(song.info.song_length - 1) + ")",
                  EXIT_USAGE);
  }
  if (options.start_order != 0) player_render_jump_to_order(song.render.get(), options.start_order);
  return EXIT_OK;
}

SongLength measure_song(const Song& song, const Options& options, uint32_t passes, uint64_t limit_frames) {
  SongLength length;
  PlayerSongLength whole{};
  length.ending = player_render_length(song.render.get(), &whole);
  length.loop_order = whole.loop_order;
  length.loop_row = whole.loop_row;
  if (length.ending == RENDER_SONG_TOO_LONG) return length;
  length.frames = whole.pass_frames;
  if (options.start_order != 0) {
    // The first pass from where the render stands; it is not disturbed.
    // The pass that plays from there: it returns to where it has played
    // since, which need not be where the song's first pass returns to.
    PlayerSongLength from_here{};
    length.ending = player_render_measure_pass(song.render.get(), &from_here);
    length.frames = from_here.pass_frames;
    length.loop_order = from_here.loop_order;
    length.loop_row = from_here.loop_row;
    if (length.ending == RENDER_SONG_TOO_LONG) return length;
    if (length.frames >= limit_frames) {
      length.ending = RENDER_SONG_OVER_LIMIT;
      length.frames = limit_frames;
    }
  }
  if (passes > 1 && length.ending != RENDER_SONG_OVER_LIMIT) {
    // Every further pass lasts the same: the song's cycle, or the play from
    // the restart position to the end.
    if (whole.later_pass_frames == 0) {
      length.ending = RENDER_SONG_TOO_LONG;
      return length;
    }
    uint64_t later = std::min<uint64_t>(whole.later_pass_frames, limit_frames);
    uint64_t room = limit_frames - std::min(length.frames, limit_frames);
    length.frames = passes - 1 > room / later ? limit_frames : std::min(length.frames + (passes - 1) * later, limit_frames);
  }
  return length;
}

std::string shown_title(const Song& song) { return song.bytes.title.empty() ? "(no title)" : song.bytes.title; }

std::string ending_problem(const SongLength& length, uint32_t frames_per_second) {
  if (length.ending == RENDER_SONG_TOO_LONG) return "the song is too long to measure (it may never end)";
  if (length.ending == RENDER_SONG_OVER_LIMIT || length.frames > MAX_RENDER_FRAMES)
    return "the song lasts longer than " + format_clock(MAX_RENDER_FRAMES * 1000 / frames_per_second);
  return "";
}

}  // namespace xmplay
