// Playing through the sound card: each module in turn through the real-time
// player, keys and a status line in a terminal, a progress line now and then
// elsewhere.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <future>
#include <optional>

#include "tools/xmplay/audio_player.h"
#include "tools/xmplay/commands.h"
#include "tools/xmplay/display_text.h"
#include "tools/xmplay/module_file.h"
#include "tools/xmplay/song.h"
#include "tools/xmplay/song_clock.h"
#include "tools/xmplay/song_position.h"
#include "tools/xmplay/status_line.h"
#include "tools/xmplay/stop_signals.h"
#include "tools/xmplay/terminal.h"

namespace xmplay {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int POLL_MS = 50;
constexpr uint64_t PROGRESS_EVERY_MS = 10000;
// Changes are heard after the ~320 ms the player renders ahead; jump keys
// pressed within this time count from the last jump, not the order heard.
constexpr auto JUMP_SETTLE = std::chrono::milliseconds(600);
constexpr uint64_t SEEK_STEP_MS = 10000;

// How the play of one module ended.
enum class Next { following, previous, quit, failed, no_device };

void read_player(const AudioPlayer& player, PlayState& s) {
  uint32_t row_order = player.row_order();
  uint32_t levels = player.levels();
  s.order = row_order >> 16;
  s.row = row_order & 0xFFFF;
  s.left_level = levels >> 16;
  s.right_level = levels & 0xFFFF;
  s.elapsed_ms = player.elapsed_ms();
}

struct Session {
  const Options& options;
  const AudioPlayer& player;
  bool interactive;
  uint32_t volume;
};

Next play_one(Session& session, const std::string& path, uint32_t file_number, uint32_t file_count) {
  const Options& options = session.options;
  const AudioPlayer& player = session.player;
  Song song;
  int status = guard_memory(path, [&] { return prepare_song(path, options, FLAG_NO_LOOP, song); });
  if (status != EXIT_OK) return Next::failed;
  // The length is measured on the side while the device starts; the
  // render is the measure's alone until then.
  std::future<SongLength> measured =
      std::async(std::launch::async, [&song, &options] { return measure_song(song, options, 1); });

  PlayState state;
  state.title = shown_title(song);
  state.song_length = song.info.song_length;
  state.volume = session.volume;
  state.looping = options.loop_forever;
  state.file_number = file_number;
  state.file_count = file_count;

  player.set_volume(state.volume);
  // A later start is taken at the first row, before anything is heard.
  uint32_t size = 0, kind = 0;
  const void* source = player_source(song.bytes, &size, &kind);
  uint32_t flags =
      kind | (options.loop_forever ? 0 : FLAG_NO_LOOP) | (options.start_order != 0 ? FLAG_START_PAUSED : 0);
  if (!play_quietly(player, source, size, flags)) {
    std::string why = player.last_error();
    if (why == "no audio device") {
      std::string reason = player.device_error();
      report(song.name, "no audio device" + (reason.empty() ? "" : " (" + reason + ")") +
                            "; to write a WAV file instead: xmplay --render out.wav " + song.path);
      return Next::no_device;
    }
    report(song.name, why.empty() ? "cannot be played" : why);
    return Next::failed;
  }
  if (options.start_order != 0) {
    player.jump_to_order(options.start_order);
    player.resume();
  }
  SongLength length = measured.get();
  SongPosition position(song.render.get(), options.start_order);
  uint64_t start_ms = position.update(options.start_order, 0);
  // The clock counts from the song's start, also when playing starts later.
  state.song_ms = ending_problem(length).empty() ? start_ms + length.frames * 1000 / FRAMES_PER_SECOND : 0;

  std::string numbering = file_count > 1 ? " (file " + std::to_string(file_number) + " of " +
                                               std::to_string(file_count) + ")"
                                         : "";
  std::printf("Playing %s%s: %s, %u channel%s, %s\n", terminal_text(song.name).c_str(), numbering.c_str(),
              quoted_title(state.title).c_str(), song.info.channel_count, song.info.channel_count == 1 ? "" : "s",
              state.song_ms ? format_duration(length.frames).c_str() : "no end");
  if (const char* warning = player_render_warning(song.render.get()); warning[0] != '\0')
    std::printf("Warning: %s\n", warning);
  std::fflush(stdout);
  // The real-time player plays a song that jumps back for ever; one pass
  // ends here by the song's clock.
  bool stop_at_pass_end = !options.loop_forever && length.ending == RENDER_SONG_REPEATS && state.song_ms > 0;

  Clock::time_point started = Clock::now();
  Clock::time_point last_jump = started - JUMP_SETTLE;
  uint32_t jump_target = 0;
  bool heard_something = false;
  uint64_t progress_shown = UINT64_MAX;  // a first line at once
  std::string shown;
  Next next = Next::following;

  for (;;) {
    Key key = session.interactive ? read_key(POLL_MS) : (pause_ms(POLL_MS), Key::none);
    if (stop_signal() || key == Key::quit) {
      next = Next::quit;
      break;
    }
    if (key == Key::next_file) break;
    if (key == Key::previous_file) {
      next = Next::previous;
      break;
    }
    read_player(player, state);
    state.position_ms = position.update(state.order, state.elapsed_ms);
    switch (key) {
      case Key::pause:
        state.paused = !state.paused;
        state.paused ? player.pause() : player.resume();
        break;
      case Key::volume_up:
      case Key::volume_down:
        if (key == Key::volume_up && state.volume < 25) ++state.volume;
        if (key == Key::volume_down && state.volume > 0) --state.volume;
        player.set_volume(state.volume);
        session.volume = state.volume;
        break;
      case Key::previous_order:
      case Key::next_order: {
        uint32_t from = Clock::now() - last_jump < JUMP_SETTLE ? jump_target : state.order;
        if (key == Key::next_order) {
          jump_target = from + 1 < state.song_length ? from + 1 : 0;
        } else {
          jump_target = from > 0 ? from - 1 : 0;
        }
        player.jump_to_order(jump_target);
        position.jumped(jump_target);
        last_jump = Clock::now();
        break;
      }
      case Key::seek_back:
      case Key::seek_forward: {
        // From the clock, which shows a seek not yet taken as done.
        uint64_t from = state.position_ms;
        uint64_t target = key == Key::seek_forward ? from + SEEK_STEP_MS : from - std::min(from, SEEK_STEP_MS);
        target = std::min<uint64_t>(target, UINT32_MAX - 1);
        player.seek_ms(static_cast<uint32_t>(target));
        position.seeked(target, state.elapsed_ms);
        state.position_ms = target;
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
    if (stop_at_pass_end && state.position_ms >= state.song_ms) break;

    if (session.interactive) {
      if (terminal_resumed()) shown.clear();  // after Ctrl-Z and fg, draw the line again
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
  player.stop();
  if (session.interactive) std::printf("\n");
  std::fflush(stdout);
  return next;
}

}  // namespace

int run_play(const Options& options) {
  std::string why;
  const AudioPlayer* player = load_audio_player(&why);
  if (!player) {
    report("xmplay", why);
    return EXIT_UNPLAYABLE;
  }
  catch_stop_signals();
  Session session{options, *player, is_terminal(Stream::input) && is_terminal(Stream::output), options.volume};
  std::optional<RawTerminal> raw;
  if (session.interactive) raw.emplace();

  const size_t count = options.module_paths.size();
  std::vector<bool> failed(count, false);
  size_t index = 0;
  bool backwards = false;
  while (index < count) {
    Next next = play_one(session, options.module_paths[index], static_cast<uint32_t>(index + 1),
                         static_cast<uint32_t>(count));
    if (next == Next::quit) break;
    if (next == Next::no_device) {  // the other modules would not find one either
      failed[index] = true;
      break;
    }
    if (next == Next::failed) {
      failed[index] = true;
      next = backwards ? Next::previous : Next::following;
    }
    backwards = next == Next::previous;
    if (backwards) {
      size_t i = index;
      while (i > 0 && failed[i - 1]) --i;
      if (i > 0) {
        index = i - 1;
        continue;
      }
      backwards = false;  // back from the first file: it plays again, or the run goes on if it failed
      if (!failed[index]) continue;
    }
    do ++index;
    while (index < count && failed[index]);
  }
  raw.reset();
  bool any_failed = std::find(failed.begin(), failed.end(), true) != failed.end();
  if (stop_signal()) return 128 + stop_signal();
  return any_failed ? EXIT_UNPLAYABLE : EXIT_OK;
}

}  // namespace xmplay
