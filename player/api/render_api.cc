// The off-line render interface of xmplayer_render.h over the offline renderer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_set>
#include <string>

#include "player/api/volume_table.h"
#include "player/output/offline_render.h"
#include "player/sequencer/channel.h"
#include "player/sequencer/sequencer.h"
#include "player/source/source.h"
#include "xmplayer_render.h"

struct PlayerRender {
  xm::Player player;
  int16_t block[xm::BLOCK_FRAMES][2];
  uint32_t block_frames;  // frames of block holding samples
  uint32_t block_used;    // of those, frames already handed out
  bool used_up;           // measured: the sequencer no longer matches the audio
};

namespace {

void write_error(char* error, uint32_t error_bytes, const char* text) {
  if (error && error_bytes > 0) std::snprintf(error, error_bytes, "%s", text);
}

// Where the song goes from a row start on: the pending position and every
// channel's pattern-loop state, as bytes. Nothing else steers the order of
// rows, so the song's path is a function of this key: a pass that meets the
// same key twice never ends, and one that never ends must meet one again.
std::string position_key(const xm::Module& m) {
  bool end = m.next_order < 0 && m.next_row < 0;
  int32_t head[2] = {end ? -1 : m.next_order >= 0 ? m.next_order : m.current_order,
                     end ? -1 : m.next_row >= 0 ? m.next_row : m.current_row};
  std::string key(reinterpret_cast<const char*>(head), sizeof head);
  for (uint32_t c = 0; c < m.channel_count; ++c) {
    const xm::Channel& ch = m.channels[c];
    key.append(reinterpret_cast<const char*>(&ch.loop_row), sizeof ch.loop_row);
    key.push_back(static_cast<char>(ch.loop_count));
  }
  return key;
}

// Memory the keys of one pass may take; past it a pass that never ends
// is caught by the frame limit alone.
constexpr size_t KEY_BYTES_LIMIT = size_t{256} << 20;

}  // namespace

extern "C" PlayerRender* player_render_open(const void* source, uint32_t size, uint32_t flags, char* error,
                                            uint32_t error_bytes) {
  auto* r = new (std::nothrow) PlayerRender();
  if (!r) {
    write_error(error, error_bytes, "out of memory");
    return nullptr;
  }
  xm::LoadError why{};
  if (!xm::offline_open(r->player, source, size, flags & ~xm::FLAG_START_PAUSED, &why)) {
    write_error(error, error_bytes, why.text[0] != '\0' ? why.text : "the module cannot be loaded");
    delete r;
    return nullptr;
  }
  return r;
}

extern "C" void player_render_close(PlayerRender* render) {
  if (!render) return;
  xm::offline_close(render->player);
  delete render;
}

extern "C" void player_render_info(const PlayerRender* render, PlayerSongInfo* info) {
  *info = PlayerSongInfo{};
  if (!render) return;
  const xm::Module& m = render->player.module;
  std::memcpy(info->title, render->player.song_title, sizeof info->title);
  info->title[sizeof info->title - 1] = '\0';
  info->channel_count = m.channel_count;
  info->pattern_count = m.pattern_count;
  info->instrument_count = m.instrument_count & 0xFFu;
  info->song_length = m.song_length;
  info->restart_position = m.restart_position;
  info->linear_frequencies = (m.flags & xm::FLAG_LINEAR_TABLE) ? 1 : 0;
  info->tempo = m.default_tempo;
  info->bpm = m.default_bpm;
}

extern "C" void player_render_set_volume(PlayerRender* render, uint32_t step) {
  if (!render) return;
  step = std::min(step, xm::VOLUME_STEPS - 1);
  render->player.master_volume.store(xm::VOLUME_TABLE[step], std::memory_order_relaxed);
}

extern "C" void player_render_jump_to_order(PlayerRender* render, uint32_t position) {
  if (!render) return;
  render->player.module.jump_request.store(position & 0xFFFFu, std::memory_order_relaxed);
}

extern "C" uint32_t player_render_frames(PlayerRender* render, int16_t* frames, uint32_t frame_count) {
  if (!render || render->used_up) return 0;
  uint32_t done = 0;
  while (done < frame_count) {
    if (render->block_used == render->block_frames) {
      if (xm::offline_render(render->player, render->block) == xm::BlockResult::SONG_ENDED_NOTHING) break;
      render->block_frames = xm::BLOCK_FRAMES;
      render->block_used = 0;
    }
    uint32_t n = std::min(frame_count - done, render->block_frames - render->block_used);
    std::memcpy(frames + 2 * size_t{done}, render->block[render->block_used], n * sizeof render->block[0]);
    render->block_used += n;
    done += n;
  }
  return done;
}

extern "C" int player_render_measure(PlayerRender* render, uint32_t passes, uint64_t limit_frames,
                                     uint64_t* frames) {
  *frames = 0;
  if (!render) return RENDER_SONG_OVER_LIMIT;
  xm::Module& m = render->player.module;
  render->used_up = true;
  passes = std::max(passes, 1u);
  // Frames already rendered ahead of the caller, then the rest of the tick
  // in progress.
  uint64_t count = uint64_t{render->block_frames - render->block_used} + m.tick_samples_left;
  std::unordered_set<std::string> seen;
  size_t key_bytes = 0;
  int result = RENDER_SONG_OVER_LIMIT;
  while (count < limit_frames) {
    bool row_start = m.tick == 0;
    uint32_t n = xm::sequencer_tick(m, true);
    if (n == xm::SONG_ENDED) {
      if (--passes == 0) {
        result = RENDER_SONG_ENDS;
        break;
      }
      // Exactly what a looping song does at its end.
      m.jump_request.store(m.restart_position, std::memory_order_relaxed);
      seen.clear();
      key_bytes = 0;
      continue;
    }
    if (row_start && key_bytes < KEY_BYTES_LIMIT) {
      std::string key = position_key(m);
      key_bytes += key.size() + 32;  // with the set's own bookkeeping, roughly
      if (!seen.insert(std::move(key)).second) {
        result = RENDER_SONG_REPEATS;
        break;
      }
    }
    count += n;
  }
  *frames = std::min(count, limit_frames);
  return result;
}
