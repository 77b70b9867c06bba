// A module made ready for one of xmplay's commands: read, checked and loaded
// once; its length measured only when a command needs it.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "tools/xmplay/module_file.h"
#include "tools/xmplay/options.h"
#include "tools/xmplay/song_clock.h"
#include "xmplayer_render.h"

namespace xmplay {

// Exit statuses.
constexpr int EXIT_OK = 0;
constexpr int EXIT_UNPLAYABLE = 1;
constexpr int EXIT_USAGE = 2;

struct Song {
  std::string path;
  std::string name;  // for messages
  ModuleBytes bytes;
  PlayerSongInfo info{};
  RenderHandle render;  // opened with the flags asked for, at the start order
  // Why prepare_song refused it: a PLAYER_ERROR_* kind, or USAGE_PROBLEM.
  int problem_kind = PLAYER_OK;
  std::string problem;
};

// The kind of a module that cannot be used as the command line asks.
constexpr int USAGE_PROBLEM = -1;

// How long a number of passes of a song lasts. A pass ends at the end of
// the order list or where the song first returns to a part it has played.
struct SongLength {
  int ending = RENDER_SONG_ENDS;  // RENDER_SONG_* of the first pass
  uint64_t frames = 0;
  uint32_t loop_order = 0;  // RENDER_SONG_REPEATS: where the song returns to
  uint32_t loop_row = 0;
};

// Reads and loads the module at path with the render flags (FLAG_NO_LOOP
// and the like) at the output rate and with the channels muted of the
// options, and places it at the start order of the options. Returns
// EXIT_OK, or reports the error (also into song.problem) and returns the
// exit status.
int prepare_song(const std::string& path, const Options& options, uint32_t render_flags, Song& song);

// The length of `passes` passes of the song from the start order (each
// further pass as a looping render plays it), OVER_LIMIT beyond limit_frames.
SongLength measure_song(const Song& song, const Options& options, uint32_t passes,
                        uint64_t limit_frames = MAX_RENDER_FRAMES + 1);

// The title to show, from the module name as stored (name_text): "(no
// title)" when it is empty or blank.
std::string shown_title(const Song& song);

// Why a song of this length (in frames at frames_per_second) cannot be rendered or timed, or "".
std::string ending_problem(const SongLength& length, uint32_t frames_per_second = FRAMES_PER_SECOND);

// Runs one module's part of a command; running out of memory becomes the
// usual one-line error instead of ending the whole run.
template <class Work>
int guard_memory(const std::string& path, Work&& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    report(module_name(path), "not enough memory");
    return EXIT_UNPLAYABLE;
  }
}

}  // namespace xmplay
