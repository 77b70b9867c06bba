// Playing through the sound card: the player interface, keys and a status
// line in a terminal, a progress line now and then elsewhere.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "tools/xmplay/commands.h"
#include "tools/xmplay/module_file.h"
#include "tools/xmplay/song.h"
#include "tools/xmplay/song_clock.h"
#include "tools/xmplay/status_line.h"
#include "tools/xmplay/stop_signals.h"
#include "tools/xmplay/terminal.h"
#include "xmplayer.h"

namespace xmplay {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int POLL_MS = 50;
constexpr uint64_t PROGRESS_EVERY_MS = 10000;
// Changes are heard after the ~320 ms the player renders ahead; jump keys
// pressed within this time count from the last jump, not the order heard.
constexpr auto JUMP_SETTLE = std::chrono::milliseconds(600);

void read_player(PlayState& s) {
  uint32_t row_order = player_row_order();
  uint32_t levels = player_levels();
  s.order = row_order >> 16;
  s.row = row_order & 0xFFFF;
  s.left_level = levels >> 16;
  s.right_level = levels & 0xFFFF;
  s.elapsed_ms = player_elapsed_ms();
}

}  // namespace

int run_play(const Options& options) {
  Song song;
  if (int status = prepare_song(options, 1, song); status != EXIT_OK) return status;

  PlayState state;
  state.title = song.info.title;
  state.song_length = song.info.song_length;
  state.song_ms = ending_problem(song).empty() ? song.frames * 1000 / FRAMES_PER_SECOND : 0;
  state.volume = options.volume;
  state.looping = options.loop_forever;
  bool interactive = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);

  catch_stop_signals();
  player_set_volume(options.volume);
  // A later start is taken at the first row, before anything is heard.
  uint32_t flags = SRC_MEMORY | (options.loop_forever ? 0 : FLAG_NO_LOOP) |
                   (options.start_order != 0 ? FLAG_START_PAUSED : 0);
  if (!player_play(song.bytes.data(), static_cast<uint32_t>(song.bytes.size()), flags)) {
    const char* why = player_last_error();
    report(song.name, why[0] != '\0' ? why : "cannot be played");
    return EXIT_UNPLAYABLE;
  }
  if (options.start_order != 0) {
    player_jump_to_order(options.start_order);
    player_resume();
  }

  std::printf("Playing %s: \"%s\", %u channel%s, %s\n", song.name.c_str(), state.title.c_str(),
              song.info.channel_count, song.info.channel_count == 1 ? "" : "s",
              state.song_ms ? format_clock(state.song_ms).c_str() : "no end");
  std::fflush(stdout);

  std::optional<RawTerminal> raw;
  if (interactive) raw.emplace();
  Clock::time_point started = Clock::now();
  Clock::time_point last_jump = started - JUMP_SETTLE;
  uint32_t jump_target = 0;
  bool heard_something = false;
  uint64_t progress_shown = UINT64_MAX;  // a first line at once
  std::string shown;

  for (;;) {
    Key key = interactive ? read_key(POLL_MS) : (poll(nullptr, 0, POLL_MS), Key::none);
    if (stop_signal() || key == Key::quit) break;
    read_player(state);
    switch (key) {
      case Key::pause:
        state.paused = !state.paused;
        state.paused ? player_pause() : player_resume();
        break;
      case Key::volume_up:
      case Key::volume_down:
        if (key == Key::volume_up && state.volume < 25) ++state.volume;
        if (key == Key::volume_down && state.volume > 0) --state.volume;
        player_set_volume(state.volume);
        break;
      case Key::previous_order:
      case Key::next_order: {
        uint32_t from = Clock::now() - last_jump < JUMP_SETTLE ? jump_target : state.order;
        if (key == Key::next_order) {
          jump_target = from + 1 < state.song_length ? from + 1 : 0;
        } else {
          jump_target = from > 0 ? from - 1 : 0;
        }
        player_jump_to_order(jump_target);
        last_jump = Clock::now();
        break;
      }
      default:
        break;
    }

    // The player clears its read-outs when a song that does not loop has
    // played out; a song that ends before its first block shows nothing,
    // and is over once its time has passed on the clock.
    if (state.elapsed_ms != 0) heard_something = true;
    bool over_by_clock = !state.paused && Clock::now() - started > std::chrono::milliseconds(state.song_ms + 3000);
    if (!options.loop_forever && state.elapsed_ms == 0 && (heard_something || over_by_clock)) break;

    if (interactive) {
      std::string line = status_line(state, terminal_width());
      if (line != shown) {
        std::printf("\r%s\033[K", line.c_str());
        std::fflush(stdout);
        shown = line;
      }
    } else if (state.elapsed_ms / PROGRESS_EVERY_MS != progress_shown) {
      progress_shown = state.elapsed_ms / PROGRESS_EVERY_MS;
      std::printf("%s\n", progress_line(state).c_str());
      std::fflush(stdout);
    }
  }

  player_stop();
  raw.reset();
  if (interactive) std::printf("\n");
  std::fflush(stdout);
  return stop_signal() ? 128 + stop_signal() : EXIT_OK;
}

}  // namespace xmplay
