// The off-line render interface of xmplayer_render.h over the offline renderer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "player/api/volume_table.h"
#include "player/output/offline_render.h"
#include "player/sequencer/pass_walk.h"
#include "player/source/source.h"
#include "xmplayer_render.h"

struct PlayerRender {
  xm::Player player;
  xm::OutputBlock block;  // a block of which the caller has taken only part
  uint32_t block_frames;  // frames of block holding samples
  uint32_t block_used;    // of those, frames already handed out
  bool length_known;      // length holds the song's one-pass length
  xm::PassLength length;  // its pass end steers a render opened with FLAG_ONE_PASS
  char warning[xm::LOAD_ERROR_TEXT_BYTES];
};

static_assert(static_cast<int>(xm::PassEnding::ENDS) == RENDER_SONG_ENDS);
static_assert(static_cast<int>(xm::PassEnding::REPEATS) == RENDER_SONG_REPEATS);
static_assert(static_cast<int>(xm::PassEnding::OVER_LIMIT) == RENDER_SONG_OVER_LIMIT);
static_assert(static_cast<int>(xm::PassEnding::TOO_LONG) == RENDER_SONG_TOO_LONG);
static_assert(xm::LOAD_ERROR_TEXT_BYTES <= PLAYER_ERROR_BYTES, "the documented error buffer holds any message");

namespace {

void write_error(char* error, uint32_t error_bytes, const char* text) {
  if (error && error_bytes > 0) std::snprintf(error, error_bytes, "%s", text);
}

const xm::PassLength& song_length(PlayerRender& r) {
  if (!r.length_known) {
    r.length = xm::measure_pass(r.player.module);
    r.length_known = true;
  }
  return r.length;
}

}  // namespace

extern "C" PlayerRender* player_render_open(const void* source, uint32_t size, uint32_t flags, char* error,
                                            uint32_t error_bytes) {
  auto* r = new (std::nothrow) PlayerRender();
  if (!r) {
    write_error(error, error_bytes, "out of memory");
    return nullptr;
  }
  xm::LoadError why{};
  bool one_pass = (flags & FLAG_ONE_PASS) != 0;
  uint32_t play_flags = flags & ~(xm::FLAG_START_PAUSED | FLAG_ONE_PASS);
  if (one_pass) play_flags |= xm::FLAG_NO_LOOP;
  if (!xm::offline_open(r->player, source, size, play_flags, &why)) {
    write_error(error, error_bytes, why.text[0] != '\0' ? why.text : "the module cannot be loaded");
    delete r;
    return nullptr;
  }
  std::snprintf(r->warning, sizeof r->warning, "%s", why.warning);
  if (one_pass && song_length(*r).ending == xm::PassEnding::REPEATS) r->player.module.pass_end = &r->length.end;
  return r;
}

extern "C" void player_render_close(PlayerRender* render) {
  if (!render) return;
  xm::offline_close(render->player);
  delete render;
}

extern "C" void player_render_info(const PlayerRender* render, PlayerSongInfo* info) {
  if (!info) return;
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
  if (!render || !frames) return 0;
  uint32_t done = 0;
  while (done < frame_count) {
    if (render->block_used == render->block_frames) {
      // A whole block that fits goes straight into the caller's memory.
      if (frame_count - done >= xm::BLOCK_FRAMES) {
        auto& whole = *reinterpret_cast<xm::OutputBlock*>(frames + 2 * size_t{done});
        if (xm::offline_render(render->player, whole) == xm::BlockResult::SONG_ENDED_NOTHING) break;
        done += xm::BLOCK_FRAMES;
        continue;
      }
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
  uint64_t ignored = 0;
  if (!frames) frames = &ignored;
  *frames = 0;
  if (!render) return RENDER_SONG_OVER_LIMIT;
  uint64_t pending = render->block_frames - render->block_used;
  if (render->player.song_ended.load(std::memory_order_relaxed)) {
    *frames = std::min(pending, limit_frames);
    return RENDER_SONG_ENDS;
  }
  return static_cast<int>(xm::measure_from(render->player.module, pending, passes, limit_frames, frames));
}

extern "C" int player_render_length(PlayerRender* render, PlayerSongLength* length) {
  PlayerSongLength ignored{};
  if (!length) length = &ignored;
  *length = PlayerSongLength{};
  if (!render) {
    length->ending = RENDER_SONG_TOO_LONG;
    return RENDER_SONG_TOO_LONG;
  }
  const xm::PassLength& l = song_length(*render);
  length->ending = static_cast<uint32_t>(l.ending);
  if (l.ending != xm::PassEnding::TOO_LONG) {
    length->pass_frames = l.pass_frames;
    length->later_pass_frames = l.later_pass_frames;
    length->loop_order = l.loop_order;
    length->loop_row = l.loop_row;
  }
  return static_cast<int>(l.ending);
}

extern "C" const char* player_render_warning(const PlayerRender* render) {
  return render ? render->warning : "";
}
