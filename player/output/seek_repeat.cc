// The far seek's shortcut: finding where the song's playing state repeats, and skipping repeats.
#include "player/output/seek_repeat.h"

#include <algorithm>
#include <cstring>

#include "player/output/player_state.h"

namespace xm {

namespace {

// The Module record's bytes around its jump request, which another thread may write at any time
// (a seek compares only where none is pending).
struct ModuleBytes {
  const unsigned char* bytes;
  size_t jump_at;
};

ModuleBytes module_bytes(const Module& m) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&m);
  return {bytes, static_cast<size_t>(reinterpret_cast<const unsigned char*>(&m.jump_request) - bytes)};
}

constexpr size_t JUMP_BYTES = sizeof(Module::jump_request);

uint32_t sample_slots(const Module& m) { return (m.instrument_count & 0xFFu) * SAMPLES_PER_INSTRUMENT; }

void copy_finetunes(const Module& m, int8_t* out) {
  for (uint32_t i = 0; i < (m.instrument_count & 0xFFu); ++i) {
    for (int k = 0; k < SAMPLES_PER_INSTRUMENT; ++k) {
      const Sample* s = m.instruments[i].samples[k];
      out[i * SAMPLES_PER_INSTRUMENT + k] = s ? s->finetune : 0;
    }
  }
}

void take(PlayState& s, const Player& p) {
  const Module& m = p.module;
  const ModuleBytes b = module_bytes(m);
  std::memcpy(s.module, b.bytes, b.jump_at);
  std::memset(s.module + b.jump_at, 0, JUMP_BYTES);
  std::memcpy(s.module + b.jump_at + JUMP_BYTES, b.bytes + b.jump_at + JUMP_BYTES, sizeof(Module) - b.jump_at - JUMP_BYTES);
  std::memcpy(s.channels, m.channels, m.channel_count * sizeof(Channel));
  std::memcpy(s.voices, m.voices, m.voice_count * sizeof(Voice));
  copy_finetunes(m, s.finetunes);
  s.run = p.seek_target - p.seek_frames_left;
  s.song_frame = p.song_frame;
  s.elapsed_ms = p.elapsed_ms.load(std::memory_order_relaxed);
}

// A voice that stands inside its sample's loop, in the form the mixer leaves it in after every
// run: forward at [start, end), or in a ping-pong loop also backward at (start, end].
bool in_loop(const Voice& v) {
  const Sample* s = v.sample;
  if (!s || s->loop_length == 0 || s->loop_length >= (1u << 31)) return false;
  const uint64_t start = uint64_t{s->loop_start} << 32, end = start + (uint64_t{s->loop_length} << 32);
  const uint64_t at = uint64_t{v.position} << 32 | v.position_frac;
  if (s->loop_type == LOOP_FORWARD) return !v.backward && at >= start && at < end;
  if (s->loop_type == LOOP_PINGPONG) return v.backward ? at > start && at <= end : at >= start && at < end;
  return false;
}

// The loop's length in 2^-32 frames, a ping-pong loop's there and back.
uint64_t cycle_of(const Sample& s) {
  const uint64_t length = uint64_t{s.loop_length} << 32;
  return s.loop_type == LOOP_PINGPONG ? 2 * length : length;
}

// Where an in_loop voice stands, unfolded: 0 at the loop start, moving forward round the cycle.
uint64_t unfolded(const Voice& v) {
  const uint64_t from_start = (uint64_t{v.position} << 32 | v.position_frac) - (uint64_t{v.sample->loop_start} << 32);
  return v.backward ? cycle_of(*v.sample) - from_start : from_start;
}

void place(Voice& v, uint64_t u) {
  const Sample& s = *v.sample;
  const uint64_t length = uint64_t{s.loop_length} << 32;
  const bool backward = u >= length;  // only in a ping-pong loop, whose cycle is twice the length
  const uint64_t at = (uint64_t{s.loop_start} << 32) + (backward ? cycle_of(s) - u : u);
  v.position = static_cast<uint32_t>(at >> 32);
  v.position_frac = static_cast<uint32_t>(at);
  v.backward = backward ? 1 : 0;
}

// (a + b) mod m and (k * d) mod m for a, b, d < m, without overflow.
uint64_t add_mod(uint64_t a, uint64_t b, uint64_t m) { return a >= m - b ? a - (m - b) : a + b; }

uint64_t mul_mod(uint64_t k, uint64_t d, uint64_t m) {
  uint64_t result = 0;
  for (; k != 0; k >>= 1) {
    if (k & 1) result = add_mod(result, d, m);
    d = add_mod(d, d, m);
  }
  return result;
}

// Whether the song stands in state s again, but for where its voices stand inside their loops;
// moved[v] receives how far each voice has gone round its loop since (0 for the others, which
// must stand where they stood).
bool same_but_loop_positions(const PlayState& s, const Player& p, uint64_t* moved) {
  const Module& m = p.module;
  const ModuleBytes b = module_bytes(m);
  const size_t after = b.jump_at + JUMP_BYTES;
  if (std::memcmp(s.module, b.bytes, b.jump_at) != 0 ||
      std::memcmp(s.module + after, b.bytes + after, sizeof(Module) - after) != 0 ||
      std::memcmp(s.channels, m.channels, m.channel_count * sizeof(Channel)) != 0)
    return false;
  int8_t finetunes[MAX_SAMPLE_SLOTS];
  copy_finetunes(m, finetunes);
  if (std::memcmp(s.finetunes, finetunes, sample_slots(m)) != 0) return false;
  for (uint32_t i = 0; i < m.voice_count; ++i) {
    // Byte copies: the records' padding takes part in the comparison.
    Voice was, now;
    std::memcpy(&was, &s.voices[i], sizeof was);
    std::memcpy(&now, &m.voices[i], sizeof now);
    moved[i] = 0;
    if (was.sample == now.sample && in_loop(was) && in_loop(now)) {
      const uint64_t cycle = cycle_of(*now.sample);
      moved[i] = add_mod(unfolded(now), cycle - unfolded(was), cycle);
      was.position = now.position = 0;
      was.position_frac = now.position_frac = 0;
      was.backward = now.backward = 0;
    }
    if (std::memcmp(&was, &now, sizeof(Voice)) != 0) return false;
  }
  return true;
}

// The row the next row start takes (none pending from outside).
bool next_row_is(const Module& m, uint32_t order, uint32_t row) {
  const int32_t next_order = m.next_order >= 0 ? m.next_order : m.current_order;
  const int32_t next_row = m.next_row >= 0 ? m.next_row : m.current_row;
  return next_order == static_cast<int32_t>(order) && next_row == static_cast<int32_t>(row);
}

bool is_candidate(const Player& p) {
  const SongPass& pass = p.song_pass;
  if (!pass.known) return true;
  if (pass.ending == PassEnding::REPEATS) return next_row_is(p.module, pass.loop_order, pass.loop_row);
  if (pass.ending == PassEnding::ENDS && pass.later_pass_frames != 0) {
    const Module& m = p.module;
    return next_row_is(m, m.restart_position < m.song_length ? m.restart_position : 0, 0);
  }
  return true;
}

// Frames the seek has run since state s, when the song's position has moved on by just as many
// (no jump from outside moved it); else 0.
uint64_t frames_since(const PlayState& s, const Player& p) {
  const uint64_t run = p.seek_target - p.seek_frames_left - s.run;
  return p.song_frame - s.song_frame == run ? run : 0;
}

// Moves the song on by as many repeats as fit, each voice inside a loop by moved[] per repeat.
void skip_repeats(Player& p, uint64_t repeat_frames, uint32_t repeat_elapsed_ms, const uint64_t* moved) {
  uint64_t repeats = p.seek_frames_left / repeat_frames;
  if (p.end_frame != NO_END_FRAME)
    repeats = std::min(repeats, p.end_frame > p.song_frame ? (p.end_frame - p.song_frame) / repeat_frames : 0);
  if (repeats == 0) return;
  Module& m = p.module;
  for (uint32_t i = 0; i < m.voice_count; ++i) {
    Voice& v = m.voices[i];
    if (moved[i] == 0 || !in_loop(v)) continue;
    const uint64_t cycle = cycle_of(*v.sample);
    place(v, add_mod(unfolded(v), mul_mod(repeats, moved[i], cycle), cycle));
  }
  p.repeat.skipped_frames = repeats * repeat_frames;
  p.seek_frames_left -= repeats * repeat_frames;
  p.song_frame += repeats * repeat_frames;
  // The count runs on as over the repeat just walked (it truncates per piece of a tick, so it
  // can differ by a few ms per repeat from a render's: the read-out runs slow by definition).
  p.elapsed_ms.store(p.elapsed_ms.load(std::memory_order_relaxed) + static_cast<uint32_t>(repeats * repeat_elapsed_ms),
                     std::memory_order_relaxed);
}

}  // namespace

void seek_learn_pass(Player& p, const PassLength& length) {
  p.song_pass = {true, length.ending, length.pass_frames, length.later_pass_frames, length.loop_order,
                 length.loop_row};
}

void repeat_search_begin(Player& p) {
  RepeatSearch& s = p.repeat;
  s.searching = true;
  s.have_tortoise = false;
  s.skipped_frames = 0;
  s.confirming = false;
}

void repeat_search_step(Player& p) {
  RepeatSearch& s = p.repeat;
  // A jump from outside changes where the song goes: start again after it.
  if (p.module.jump_request.load(std::memory_order_relaxed) != NO_JUMP_REQUEST) {
    repeat_search_begin(p);
    return;
  }
  if (!is_candidate(p)) return;
  uint64_t moved[MAX_VOICES];
  if (s.confirming) {
    if (--s.visits_left != 0) return;
    if (!same_but_loop_positions(s.confirm, p, moved) || frames_since(s.confirm, p) != s.repeat_frames) {
      // Something from outside (a mute) changed the state: look afresh from here.
      repeat_search_begin(p);
    } else if (std::memcmp(moved, s.moved, p.module.voice_count * sizeof moved[0]) == 0) {
      const uint32_t elapsed = p.elapsed_ms.load(std::memory_order_relaxed) - s.confirm.elapsed_ms;
      skip_repeats(p, s.repeat_frames, elapsed, moved);
      s.searching = false;
      return;
    } else {
      // A voice started anew in the repeat: from now on it does so in each.
      take(s.confirm, p);
      std::memcpy(s.moved, moved, sizeof moved);
      s.visits_left = s.repeat_visits;
      return;
    }
  }
  if (s.have_tortoise) {
    ++s.lam;
    const uint64_t frames = frames_since(s.tortoise, p);
    if (frames != 0 && same_but_loop_positions(s.tortoise, p, moved)) {
      s.confirming = true;
      s.repeat_visits = s.visits_left = s.lam;
      s.repeat_frames = frames;
      take(s.confirm, p);
      std::memcpy(s.moved, moved, sizeof moved);
      return;
    }
    if (s.lam < s.power) return;
    s.power *= 2;
  } else {
    s.power = 1;
  }
  take(s.tortoise, p);
  s.lam = 0;
  s.have_tortoise = true;
}

}  // namespace xm
