// Playing through the sound card: each module in turn through the real-time
// player, keys and a status line in a terminal, a progress line now and then
// elsewhere.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "tools/xmplay/audio_player.h"
#include "tools/xmplay/commands.h"
#include "tools/xmplay/display_text.h"
#include "tools/xmplay/module_file.h"
#include "tools/xmplay/song.h"
#include "tools/xmplay/song_clock.h"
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

// False once the song has been heard to its end (the player has stopped).
bool read_player(const AudioPlayer& player, PlayState& s) {
  PlayerPosition position{};
  player.position(&position);
  uint32_t levels = player.levels();
  s.order = position.order;
  s.row = position.row;
  s.position_ms = position.ms;
  s.left_level = levels >> 16;
  s.right_level = levels & 0xFFFF;
  return position.playing != 0;
}

struct Session {
  const Options& options;
  const AudioPlayer& player;
  bool interactive;
  uint32_t volume;
  uint64_t muted_channels;  // kept from file to file, as the volume is
};

Next play_one(Session& session, const std::string& path, uint32_t file_number, uint32_t file_count) {
  const Options& options = session.options;
  const AudioPlayer& player = session.player;
  Song song;
  int status = guard_memory(path, [&] { return prepare_song(path, options, FLAG_NO_LOOP, song); });
  if (status != EXIT_OK) return Next::failed;
  // Where the song starts (its first pass's time of the start order) and
  // where it ends: the place a render of the same passes ends, to the frame.
  PlayerPosition start{};
  player_render_position(song.render.get(), &start);
  uint32_t passes = std::max(options.loop_count, 1u);
  // No WAV to fill: a pass of many hours plays as well as any.
  constexpr uint64_t NO_LIMIT = UINT64_MAX / 2;
  SongLength length = measure_song(song, options, passes, NO_LIMIT);
  bool timed = length.ending != RENDER_SONG_TOO_LONG && length.ending != RENDER_SONG_OVER_LIMIT;
  uint64_t end_frame = !options.loop_forever && timed ? start.frames + length.frames : UINT64_MAX;

  PlayState state;
  state.title = shown_title(song);
  state.song_length = song.info.song_length;
  state.volume = session.volume;
  state.muted_channels = session.muted_channels;
  state.channel_count = song.info.channel_count;
  state.looping = options.loop_forever;
  state.file_number = file_number;
  state.file_count = file_count;
  // The clock counts from the song's start, also when playing starts later.
  state.song_ms = timed ? (start.frames + length.frames) * 1000 / options.rate : 0;

  player.set_volume(state.volume);
  uint32_t size = 0, kind = 0;
  const void* source = player_source(song.bytes, &size, &kind);
  uint32_t flags = kind | (options.loop_forever || passes > 1 ? 0 : FLAG_NO_LOOP);
  if (!play_quietly(player, source, size, flags, options.start_order, end_frame)) {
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
  std::string numbering = file_count > 1 ? " (file " + std::to_string(file_number) + " of " +
                                               std::to_string(file_count) + ")"
                                         : "";
  std::printf("Playing %s%s: %s, %u channel%s, %s\n", terminal_text(song.name).c_str(), numbering.c_str(),
              quoted_title(state.title).c_str(), song.info.channel_count, song.info.channel_count == 1 ? "" : "s",
              timed ? format_duration(length.frames, options.rate).c_str() : "no end");
  if (const char* warning = player_render_warning(song.render.get()); warning[0] != '\0')
    std::printf("Warning: %s\n", warning);
  std::fflush(stdout);
  Clock::time_point last_jump = Clock::now() - JUMP_SETTLE;
  uint32_t jump_target = 0;
  Clock::time_point last_seek = last_jump;
  uint64_t seek_target_ms = 0;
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
    if (!read_player(player, state)) break;  // heard to its end
    switch (key) {
      case Key::pause:
        state.paused = !state.paused;
        state.paused ? player.pause() : player.resume();
        break;
      case Key::volume_up:
      case Key::volume_down:
        if (key == Key::volume_up && state.volume < XMPLAYER_UNITY_VOLUME) ++state.volume;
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
        last_jump = Clock::now();
        break;
      }
      case Key::seek_back:
      case Key::seek_forward: {
        // Keys pressed before the last seek is heard count from its target.
        uint64_t from = Clock::now() - last_seek < JUMP_SETTLE ? seek_target_ms : state.position_ms;
        uint64_t target = key == Key::seek_forward ? from + SEEK_STEP_MS : from - std::min(from, SEEK_STEP_MS);
        target = std::min<uint64_t>(target, UINT32_MAX - 1);
        player.seek_ms(static_cast<uint32_t>(target));
        seek_target_ms = target;
        last_seek = Clock::now();
        state.position_ms = target;
        break;
      }
      default:
        if (int channel = channel_of_key(key); channel != 0) {
          state.muted_channels ^= uint64_t{1} << (channel - 1);
          player.set_muted_channels(state.muted_channels);
          session.muted_channels = state.muted_channels;
        }
        break;
    }

    if (session.interactive) {
      if (terminal_resumed()) shown.clear();  // after Ctrl-Z and fg, draw the line again
      std::string line = status_line(state, terminal_width());
      if (line != shown) {
        std::printf("\r%s\033[K", line.c_str());
        std::fflush(stdout);
        shown = line;
      }
    } else if (state.position_ms / PROGRESS_EVERY_MS != progress_shown) {
      progress_shown = state.position_ms / PROGRESS_EVERY_MS;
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
  // The device opens at the rate with the next song; SDL converts to what the hardware plays.
  player->set_rate(options.rate);
  player->set_muted_channels(options.muted_channels);
  Session session{options, *player, is_terminal(Stream::input) && is_terminal(Stream::output), options.volume,
                  options.muted_channels};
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
