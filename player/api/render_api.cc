// The off-line render interface of xmplayer_render.h over the offline renderer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "player/api/load_error_kind.h"
#include "player/api/volume_table.h"
#include "player/output/offline_render.h"
#include "player/sequencer/pass_walk.h"
#include "player/source/source.h"
#include "xmplayer_render.h"

// Renders a song on demand into the caller's memory and answers questions about its length,
// position and contents. Opening creates this record and loads the song into its player; closing
// releases the song and then the record. The renderer works in whole blocks, so the record keeps
// what is left of a partly delivered block, and position and measuring calls must account for
// those frames. The pass length is measured when first needed and kept until the rate changes,
// which is possible only before frames are requested.
struct PlayerRender {
  xm::Player player;
  xm::OutputBlock block;  // a block of which the caller has taken only part
  uint32_t block_frames;  // frames of block holding samples
  uint32_t block_used;    // of those, frames already handed out
  bool started;           // frames have been rendered: the output rate is fixed
  bool length_known;      // length holds the song's one-pass length
  xm::PassLength length;  // its pass end steers a render opened with FLAG_ONE_PASS
  char warning[xm::LOAD_ERROR_TEXT_BYTES];
};

// The endings are handed out by plain casts, so the internal and public numbers must agree.
static_assert(static_cast<int>(xm::PassEnding::ENDS) == RENDER_SONG_ENDS);
static_assert(static_cast<int>(xm::PassEnding::REPEATS) == RENDER_SONG_REPEATS);
static_assert(static_cast<int>(xm::PassEnding::OVER_LIMIT) == RENDER_SONG_OVER_LIMIT);
static_assert(static_cast<int>(xm::PassEnding::TOO_LONG) == RENDER_SONG_TOO_LONG);
static_assert(xm::LOAD_ERROR_TEXT_BYTES <= PLAYER_ERROR_BYTES, "the documented error buffer holds any message");

namespace {

// A message longer than the buffer is cut and still terminated; without a buffer it is dropped.
void write_error(char* error, uint32_t error_bytes, const char* text) {
  if (error && error_bytes > 0) std::snprintf(error, error_bytes, "%s", text);
}

// Also finds where each order position starts, for the position after a jump.
const xm::PassLength& song_length(PlayerRender& r) {
  // The walk over the song runs once and its result is kept. player_render_set_rate clears the
  // flag, because the frame counts depend on the rate.
  if (!r.length_known) {
    r.length = xm::measure_pass(r.player.module, r.player.order_frames);
    r.length_known = true;
    xm::seek_learn_pass(r.player, r.length);
  }
  return r.length;
}

// Opens a render, or fills *why and returns null.
PlayerRender* open_render(const void* source, uint32_t size, uint32_t flags, xm::LoadError& why) {
  constexpr uint32_t KNOWN_FLAGS = SRC_MEMORY | SRC_FILE | FLAG_NO_LOOP | FLAG_START_PAUSED | FLAG_ONE_PASS;
  if (xm::refuse_unknown_flags(flags, KNOWN_FLAGS, "", why)) return nullptr;
  // The parentheses zero the record, so block_used equals block_frames and the first request for
  // frames renders a block.
  auto* r = new (std::nothrow) PlayerRender();
  if (!r) {
    why = xm::LoadError{xm::LOAD_OUT_OF_MEMORY, "out of memory", ""};
    return nullptr;
  }
  bool one_pass = (flags & FLAG_ONE_PASS) != 0;
  // Both flags are dealt with here and kept from offline_open: a render advances only when called,
  // and one pass is carried out by FLAG_NO_LOOP plus the pass end set below.
  uint32_t play_flags = flags & ~(xm::FLAG_START_PAUSED | FLAG_ONE_PASS);
  if (one_pass) play_flags |= xm::FLAG_NO_LOOP;
  if (!xm::offline_open(r->player, source, size, play_flags, &why)) {
    if (why.text[0] == '\0') std::snprintf(why.text, sizeof why.text, "the module cannot be loaded");
    delete r;
    return nullptr;
  }
  std::snprintf(r->warning, sizeof r->warning, "%s", why.warning);
  // Only a repeating song needs a stop mark; one that ends does so by itself. The pointer leads
  // into this same record, so it stays valid as long as the player that uses it.
  if (one_pass && song_length(*r).ending == xm::PassEnding::REPEATS) r->player.module.pass_end = &r->length.end;
  return r;
}

// Instrument numbers start at 1: with a count of 5, numbers 1 to 5 select entries 0 to 4, and 0 or
// 6 gives null.
const xm::Instrument* instrument_at(const PlayerRender* render, uint32_t instrument) {
  if (!render) return nullptr;
  const xm::Module& m = render->player.module;
  if (instrument == 0 || instrument > (m.instrument_count & 0xFFu)) return nullptr;
  return &m.instruments[instrument - 1];
}

// Samples are loaded from the first on; a cut leaves the rest null.
uint32_t sample_count(const xm::Instrument& in) {
  uint32_t n = 0;
  while (n < xm::SAMPLES_PER_INSTRUMENT && in.samples[n]) ++n;
  return n;
}

}  // namespace

extern "C" PlayerRender* player_render_open(const void* source, uint32_t size, uint32_t flags, char* error,
                                            uint32_t error_bytes) {
  xm::LoadError why{};
  PlayerRender* r = open_render(source, size, flags, why);
  if (!r) write_error(error, error_bytes, why.text);
  return r;
}

extern "C" PlayerRender* player_render_open_with_error(const void* source, uint32_t size, uint32_t flags,
                                                       PlayerError* error) {
  xm::LoadError why{};
  PlayerRender* r = open_render(source, size, flags, why);
  if (error) {
    error->kind = r ? PLAYER_OK : xm::load_error_kind(why.failure);
    write_error(error->text, sizeof error->text, r ? "" : why.text);
  }
  return r;
}

extern "C" void player_render_names(const PlayerRender* render, PlayerSongNames* names) {
  if (!names) return;
  *names = PlayerSongNames{};
  if (!render) return;
  const xm::Module& m = render->player.module;
  static_assert(sizeof names->module_name == xm::HEADER_TEXT_BYTES + 1);
  static_assert(sizeof names->tracker_name == xm::HEADER_TEXT_BYTES + 1);
  // The public fields are one byte longer than the source and were cleared above, so the last byte
  // remains as terminator.
  std::memcpy(names->module_name, m.module_name, xm::HEADER_TEXT_BYTES);
  std::memcpy(names->tracker_name, m.tracker_name, xm::HEADER_TEXT_BYTES);
  names->format_version = m.format_version;
}

extern "C" int player_render_instrument(const PlayerRender* render, uint32_t instrument, PlayerInstrumentInfo* info) {
  if (!info) return 0;
  *info = PlayerInstrumentInfo{};
  const xm::Instrument* in = instrument_at(render, instrument);
  if (!in) return 0;
  static_assert(sizeof info->name == xm::NAME_BYTES + 1);
  std::memcpy(info->name, in->name, xm::NAME_BYTES);
  info->sample_count = sample_count(*in);
  return 1;
}

extern "C" int player_render_sample(const PlayerRender* render, uint32_t instrument, uint32_t sample,
                                    PlayerSampleInfo* info) {
  if (!info) return 0;
  *info = PlayerSampleInfo{};
  const xm::Instrument* in = instrument_at(render, instrument);
  // sample_count stops at the first null entry, so a number that passes this check has a sample
  // behind it.
  if (!in || sample == 0 || sample > sample_count(*in)) return 0;
  const xm::Sample& s = *in->samples[sample - 1];
  static_assert(sizeof info->name == xm::NAME_BYTES + 1);
  std::memcpy(info->name, s.name, xm::NAME_BYTES);
  info->frame_count = s.length;
  info->bits = s.is_16bit ? 16 : 8;
  info->loop_type = s.loop_type;
  return 1;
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
  // The copy fills the whole field, so the terminator is set by force.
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
  // A step past the end of the table selects its last entry.
  step = std::min(step, xm::VOLUME_STEPS - 1);
  render->player.master_volume.store(xm::VOLUME_TABLE[step], std::memory_order_relaxed);
}

extern "C" void player_render_set_muted_channels(PlayerRender* render, uint64_t channel_mask) {
  if (!render) return;
  render->player.muted_channels.store(channel_mask, std::memory_order_relaxed);
}

extern "C" uint64_t player_render_muted_channels(const PlayerRender* render) {
  return render ? render->player.muted_channels.load(std::memory_order_relaxed) : 0;
}

extern "C" void player_render_jump_to_order(PlayerRender* render, uint32_t position) {
  if (!render) return;
  // Fills order_frames before the request is stored, so that player_render_position can give the
  // target order's frame while the jump is still pending.
  song_length(*render);
  render->player.module.jump_request.store(position & 0xFFFFu, std::memory_order_relaxed);
}

extern "C" int player_render_set_rate(PlayerRender* render, uint32_t frames_per_second) {
  // A change is refused once frames have been requested, so one render never mixes two rates.
  if (!render || render->started) return 0;
  if (frames_per_second < xm::MIN_OUTPUT_RATE || frames_per_second > xm::MAX_OUTPUT_RATE) return 0;
  xm::set_output_rate(render->player.module, frames_per_second);
  if (render->length_known) {
    // Measured again in frames of the new rate; the pass ends at the same row, so a
    // pass_end pointing into length stays right.
    render->length_known = false;
    song_length(*render);
  }
  return 1;
}

extern "C" uint32_t player_render_rate(const PlayerRender* render) {
  return render ? render->player.module.output_rate : 0;
}

extern "C" uint32_t player_render_frames(PlayerRender* render, int16_t* frames, uint32_t frame_count) {
  if (!render || !frames) return 0;
  // Set by the request itself, even when the song turns out to have no frames left. A request for
  // zero frames does not fix the rate.
  if (frame_count > 0) render->started = true;
  uint32_t done = 0;
  // Leftover frames go out before anything new is rendered. With blocks of 1,024 frames, a first
  // request for 1,500 renders one block straight into the caller's memory, renders a second into
  // block and copies 476 frames of it, leaving 548 for the next call.
  while (done < frame_count) {
    if (render->block_used == render->block_frames) {
      // A whole block that fits goes straight into the caller's memory.
      if (frame_count - done >= xm::BLOCK_FRAMES) {
        // A frame is two 16-bit samples, hence the factor 2; size_t keeps the doubled offset from
        // wrapping at 32 bits where size_t is wider.
        auto& whole = *reinterpret_cast<xm::OutputBlock*>(frames + 2 * size_t{done});
        // Nothing was produced, so the loop stops and the caller sees the end as a count lower
        // than requested.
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
  // The module has already advanced past these frames, but the caller has not received them, so
  // they count as still to come.
  uint64_t pending = render->block_frames - render->block_used;
  // After the end only the leftover frames remain, and the limit applies to them too.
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
  // For a song that is too long only the ending is filled in; lengths and loop point stay zero.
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

extern "C" void player_render_position(const PlayerRender* render, PlayerPosition* position) {
  if (!position) return;
  *position = PlayerPosition{};
  if (!render) return;
  const xm::Player& p = render->player;
  const xm::Module& m = p.module;
  if (render->block_used < render->block_frames) {
    // Inside the block handed out in part: the last row started by then.
    uint32_t i = p.row_mark_count - 1;
    while (i > 0 && p.row_marks[i].offset > render->block_used) --i;
    const xm::RowMark& mark = p.row_marks[i];
    position->frames = mark.frame + (render->block_used - mark.offset);
    position->order = mark.order;
    position->row = mark.row;
  } else if (p.song_ended.load(std::memory_order_relaxed)) {
    // The song is over and its last block fully handed out, so the result stays cleared, with
    // playing at 0.
    return;
  } else {
    // With no leftover frames, the player stands exactly where the caller does, so its own state
    // is the answer.
    position->frames = p.song_frame;
    position->order = static_cast<uint32_t>(m.current_order);
    position->row = static_cast<uint32_t>(m.current_row);
    if (m.tick == 0 && m.tick_frames_left == 0) {
      // The next frame starts a row: the one the song takes next.
      uint32_t request = m.jump_request.load(std::memory_order_relaxed);
      // A pending jump takes precedence over the normal next row, and an order beyond the song
      // becomes 0.
      if (request != xm::NO_JUMP_REQUEST) {
        uint32_t order = request & 0xFFFFu;
        position->order = order < m.song_length ? order : 0;
        position->row = 0;
        uint64_t there = p.order_frames[position->order & 0xFF];
        // An order the measured pass did not play has no known start, so the running frame count
        // is kept.
        if (there != xm::ORDER_NOT_PLAYED) position->frames = there;
      } else {
        // A negative value means no order or row is set to follow, and the current one stands.
        if (m.next_order >= 0) position->order = static_cast<uint32_t>(m.next_order);
        if (m.next_row >= 0) position->row = static_cast<uint32_t>(m.next_row);
      }
    }
  }
  // Rounds down: 66,150 frames at 44,100 per second give 1,500 ms.
  position->ms = position->frames * 1000 / render->player.module.output_rate;
  position->playing = 1;
}

extern "C" void player_render_seek_frames(PlayerRender* render, uint64_t frames) {
  if (!render) return;
  song_length(*render);  // where the song stops, and where it repeats
  xm::seek_song(render->player, frames);
  // The rest of the old block belongs to the place before the seek. With both counts zero the next
  // request renders afresh.
  render->block_frames = 0;
  render->block_used = 0;
}

extern "C" void player_render_seek_ms(PlayerRender* render, uint32_t position_ms) {
  if (!render) return;
  // Widened before multiplying, as 32 bits are soon too few: 100,000 ms at 48,000 frames per
  // second is a product of 4,800,000,000.
  player_render_seek_frames(render, uint64_t{position_ms} * render->player.module.output_rate / 1000);
}

extern "C" int player_render_measure_pass(PlayerRender* render, PlayerSongLength* length) {
  PlayerSongLength ignored{};
  if (!length) length = &ignored;
  *length = PlayerSongLength{};
  length->ending = RENDER_SONG_TOO_LONG;
  if (!render) return RENDER_SONG_TOO_LONG;
  const xm::Player& p = render->player;
  uint64_t pending = render->block_frames - render->block_used;
  if (p.song_ended.load(std::memory_order_relaxed)) {
    length->pass_frames = pending;
    length->ending = RENDER_SONG_ENDS;
    return RENDER_SONG_ENDS;
  }
  uint32_t order = 0, row = 0;
  // Measures from the caller's present place to the end of one pass, leftover frames included,
  // with no frame limit in effect.
  xm::PassEnding ending = xm::measure_from(p.module, pending, 1, UINT64_MAX, &length->pass_frames, &order, &row);
  if (ending == xm::PassEnding::TOO_LONG || ending == xm::PassEnding::OVER_LIMIT) {
    // The walk may have stored a partial count, which must not pass for a length. The ending
    // already says too long, and a walk over its limit is reported the same way.
    length->pass_frames = 0;
    return RENDER_SONG_TOO_LONG;
  }
  length->ending = static_cast<uint32_t>(ending);
  // A loop point exists only for a song that repeats; otherwise both fields stay zero.
  if (ending == xm::PassEnding::REPEATS) {
    length->loop_order = order;
    length->loop_row = row;
  }
  return static_cast<int>(ending);
}

extern "C" const char* player_render_format(const PlayerRender* render) {
  return render ? render->player.module.format_name : "";
}
