// The mixer: splits each voice's frames into runs between loop boundaries and
// ramp ends, mixes the runs, and handles the loop boundaries.
#include "player/voice/mixer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "player/model/channel.h"
#include "player/voice/mix_run.h"
#include "player/voice/mix_run_scalar.h"
#include "player/voice/voice_pool.h"

namespace xm {

namespace {

// A zero step would never reach a boundary; it becomes about 40 Hz (111,848 * 32).
constexpr uint32_t ZERO_STEP_FRAC = 3579136;

uint64_t fixed_32_32(uint32_t whole, uint32_t frac) {
  return (static_cast<uint64_t>(whole) << 32) | frac;
}

// Starts a new ramp whenever the targets change, and re-checks a finished one:
// gains already within 127 of their targets start none. Returns the frames
// left in the ramp, which the caller reads from here rather than from the
// voice it was just stored in (the processor would wait for the store).
uint32_t set_up_ramp(Voice& v) {
  const uint32_t targets = static_cast<uint32_t>(v.target_left) * 65536u +
                           static_cast<uint32_t>(v.target_right);
  if (v.ramp_frames != 0 && targets == v.last_targets) return v.ramp_frames;
  v.last_targets = targets;
  v.inc_right = (v.target_right * 128 - v.gain_right) >> 7;
  v.inc_left = (v.target_left * 128 - v.gain_left) >> 7;
  const uint32_t ramp_frames = (v.inc_right != 0 || v.inc_left != 0) ? RAMP_FRAMES : 0;
  v.ramp_frames = static_cast<uint16_t>(ramp_frames);
  return ramp_frames;
}

// Turns the position at a loop boundary. Returns false when the voice stops.
bool cross_boundary(Voice& v, const Sample& s, uint64_t& position) {
  const uint32_t loop_start = s.loop_start;
  const uint32_t loop_end = s.loop_start + s.loop_length;
  switch (s.loop_type) {
    case LOOP_FORWARD: {
      const uint32_t was = static_cast<uint32_t>(position >> 32);
      uint32_t whole = was;
      if (whole > loop_end) {
        whole = loop_start + (whole - loop_end) % s.loop_length;
      } else {
        whole = whole >= s.loop_length ? whole - s.loop_length : 0;
      }
      // A one-frame loop at frame 0, entered less than 2^-27 frames before its
      // end, keeps its position here; without the fraction it moves on again.
      const uint32_t frac = whole == was ? 0 : static_cast<uint32_t>(position);
      position = fixed_32_32(whole, frac);
      return true;
    }
    case LOOP_PINGPONG: {
      // Signed: a step longer than the loop can carry the mirrored position
      // below frame 0, and it is mirrored back until it lies inside the loop.
      const int64_t start = static_cast<int64_t>(loop_start) << 32;
      const int64_t end = static_cast<int64_t>(loop_end) << 32;
      int64_t p = static_cast<int64_t>(position);
      bool backward = v.backward != 0;
      p = backward ? 2 * start - p : 2 * end - p;
      backward = !backward;
      while (backward ? p < start : p >= end) {
        p = backward ? 2 * start - p : 2 * end - p;
        backward = !backward;
      }
      // Turning at a loop start at frame 0 from less than 2^-27 frames after
      // it lands that much before the data; it turns on frame 0 itself.
      if (p < 0) p = 0;
      v.backward = backward ? 1 : 0;
      position = static_cast<uint64_t>(p);
      return true;
    }
    default:  // no loop, and the unknown type 3
      v.position = 0;
      v.position_frac = 0;
      v.sample = nullptr;
      return false;
  }
}

// (base + a * n) mod m for base, a < m, without overflow, where m is a whole
// number of frames below 2^32 (a multiple of 2^32 in 32.32); a short
// advance, the usual case, needs no division, and a long one only a 32-bit
// one of the whole frames.
uint64_t advance_mod(uint64_t base, uint64_t a, uint32_t n, uint64_t m) {
  uint64_t advance = 0;
  if (!__builtin_mul_overflow(a, uint64_t{n}, &advance) && advance <= UINT64_MAX - m) {
    uint64_t x = base + advance;
    if (x >= m) x -= m;
    if (x < m) return x;
    const auto whole = static_cast<uint32_t>(x >> 32) % static_cast<uint32_t>(m >> 32);
    return (static_cast<uint64_t>(whole) << 32) | (x & 0xFFFFFFFFu);
  }
  uint64_t result = base;
  for (; n != 0; n >>= 1) {
    if (n & 1) result = result >= m - a ? result - (m - a) : result + a;
    a = a >= m - a ? a - (m - a) : a + a;
  }
  return result;
}

// Moves a voice that nobody hears on inside its loop by `frames` frames, or
// to the end of its gain ramp if that comes first, worked out in one step;
// returns the frames moved. Taken only where the frame-by-frame path could
// not differ: the loop longer than a step by more than the 2^-27 frames below
// which that path turns early, the position well inside the loop (so that
// path would set up its ramp here too, and ends a ramp's run at the same
// place). The gains follow the ramp as they would frame by frame. Returns 0
// where it does not apply.
uint32_t skip_within_loop(Voice& v, const Sample& s, uint64_t& position, uint64_t step, uint32_t frames) {
  if (s.loop_length == 0 || s.loop_length >= (1u << 31)) return 0;
  const uint64_t start = static_cast<uint64_t>(s.loop_start) << 32;
  const uint64_t length = static_cast<uint64_t>(s.loop_length) << 32;
  const uint64_t end = start + length;
  if (step + 32 > length || position < start || position > end) return 0;
  if (s.loop_type == LOOP_FORWARD) {
    if (v.backward || position + 32 > end) return 0;
  } else if (s.loop_type == LOOP_PINGPONG) {
    if (!v.backward ? position + 32 > end : position < start + 32) return 0;
  } else {
    return 0;
  }
  const uint32_t ramp_frames = set_up_ramp(v);
  const uint32_t run = ramp_frames != 0 ? std::min(frames, ramp_frames) : frames;
  if (ramp_frames != 0) {
    v.gain_left += static_cast<int32_t>(run) * v.inc_left;
    v.gain_right += static_cast<int32_t>(run) * v.inc_right;
    v.ramp_frames = static_cast<uint16_t>(ramp_frames - run);
    if (ramp_frames == run) {
      v.inc_right = 0;
      v.inc_left = 0;
    }
  }
  if (s.loop_type == LOOP_FORWARD) {
    position = start + advance_mod(position - start, step, run, length);
  } else {
    // Unfolded, a ping-pong loop is a forward one twice as long: forward
    // from 0 up to length, then backward from there up to twice the length.
    const uint64_t cycle = 2 * length;
    const uint64_t unfolded = !v.backward ? position - start : cycle - (position - start);
    const uint64_t moved = advance_mod(unfolded, step, run, cycle);
    v.backward = moved >= length ? 1 : 0;
    position = start + (moved < length ? moved : cycle - moved);
  }
  return run;
}

// A loop this many times its step or shorter is crossed every few frames:
// frame by frame costs less there than a run (and a division) per crossing.
constexpr uint64_t SHORT_LOOP_STEPS = 8;

// Mixes (or with mix false only moves) a voice in a loop short beside its
// step, frame by frame, exactly as the runs between boundaries below would:
// the same frames at the same positions with the same gains, and the same
// turns. The position is kept unfolded (a ping-pong loop as a forward one
// twice as long), so that a turn costs the same whatever the step: a
// subtraction, or one division for a step longer than the loop. Starts and
// stops only where a run would start (at a boundary or a ramp's end), and
// leaves to the code below a start within 2^-27 frames before a boundary,
// where that code turns at once, and a turn onto a ping-pong loop's start,
// which it stores facing backward. Returns the frames done (0: none, it did
// not apply).
template <typename Sum>
uint32_t mix_short_loop(Voice& v, const Sample& s, Sum (*dst)[2], uint32_t first, uint64_t& position, uint64_t step,
                        uint32_t frames) {
  if (s.loop_length == 0 || s.loop_length >= (1u << 31)) return 0;
  const bool pingpong = s.loop_type == LOOP_PINGPONG;
  if (!pingpong && s.loop_type != LOOP_FORWARD) return 0;
  const uint64_t start = static_cast<uint64_t>(s.loop_start) << 32;
  const uint64_t length = static_cast<uint64_t>(s.loop_length) << 32;
  if (length > SHORT_LOOP_STEPS * step) return 0;
  const uint64_t cycle = pingpong ? 2 * length : length;
  uint64_t u = 0;  // unfolded: forward at start + u below length, backward at start + cycle - u above
  if (!v.backward) {
    if (position < start || position - start >= length) return 0;
    u = position - start;
  } else {
    if (!pingpong || position <= start || position - start > length) return 0;
    u = cycle - (position - start);
  }
  auto boundary = [&](uint64_t at) { return at < length ? length : cycle; };
  if (boundary(u) - u < 32) return 0;

  uint32_t ramp_frames = set_up_ramp(v);
  int32_t gain_left = v.gain_left, gain_right = v.gain_right;
  bool onto_start = false;
  uint32_t k = 0;
  while (k < frames) {
    if (dst && (ramp_frames != 0 || gain_left != 0 || gain_right != 0)) {
      const int64_t x = mix_interpolate(s.data, u < length ? start + u : start + cycle - u);
      Sum* frame = dst[first + k];
      frame[0] = static_cast<Sum>(frame[0] + mix_contribution(x * gain_left));
      frame[1] = static_cast<Sum>(frame[1] + mix_contribution(x * gain_right));
    }
    bool run_starts = false;
    if (ramp_frames != 0) {
      gain_left += v.inc_left;
      gain_right += v.inc_right;
      if (--ramp_frames == 0) {
        v.inc_left = 0;
        v.inc_right = 0;
        run_starts = true;
      }
    }
    const uint64_t ahead = boundary(u);
    u += step;
    ++k;
    if (u >= ahead) {
      // At the end of the forward half of a ping-pong loop it only turns.
      if (u >= cycle) u -= cycle;
      if (u >= cycle) u %= cycle;
      run_starts = true;
      if (pingpong && u == 0) {
        onto_start = true;
        break;
      }
    }
    if (run_starts && boundary(u) - u < 32) break;
  }
  position = onto_start ? start : u < length ? start + u : start + cycle - u;
  v.backward = onto_start || u >= length ? 1 : 0;
  v.gain_left = gain_left;
  v.gain_right = gain_right;
  v.ramp_frames = static_cast<uint16_t>(ramp_frames);
  return k;
}

// Mixes num_frames frames of the voice into dst; with no mix_run, only moves
// it on as mixing would, bit for bit.
template <typename Sum>
void mix_voice(Voice& v, Sum (*dst)[2], uint32_t num_frames, MixRunInto<Sum> mix_run) {
  const Sample& s = *v.sample;
  const uint32_t loop_end = s.loop_start + s.loop_length;
  uint64_t position = fixed_32_32(v.position, v.position_frac);
  uint32_t k = 0;
  while (k < num_frames) {
    // Distance to the boundary ahead, in 2^-32 frames.
    int64_t distance;
    if (!v.backward) {
      const uint32_t boundary = static_cast<uint32_t>(position >> 32) < loop_end ? loop_end : s.length;
      distance = static_cast<int64_t>((static_cast<uint64_t>(boundary) << 32) - position);
    } else {
      distance = static_cast<int64_t>(position - (static_cast<uint64_t>(s.loop_start) << 32));
    }
    if (distance < 0) break;  // already beyond it: silent, and nothing changes

    if ((fixed_32_32(v.step_int, v.step_frac) >> 5) == 0) v.step_frac = ZERO_STEP_FRAC;
    const uint64_t step = fixed_32_32(v.step_int, v.step_frac);
    if (!mix_run) {
      const uint32_t moved = skip_within_loop(v, s, position, step, num_frames - k);
      k += moved;
      if (k == num_frames) break;
      if (moved != 0) continue;  // a ramp ended on the way
    }
    if (const uint32_t moved = mix_short_loop(v, s, mix_run ? dst : nullptr, k, position, step, num_frames - k)) {
      k += moved;
      continue;
    }

    // Frames to the boundary, counted exactly: the last frame mixed lies
    // before it, and the next position is on it or beyond. One beyond the
    // frames left, the usual case, needs no division.
    const uint64_t d = static_cast<uint64_t>(distance);
    const uint32_t left = num_frames - k;
    uint64_t span = 0;
    const bool beyond = !__builtin_mul_overflow(step, uint64_t{left}, &span) && span < d;
    const uint64_t to_boundary = (d >> 5) == 0 ? 0
                                 : beyond      ? uint64_t{left} + 1
                                               : d / step + (d % step != 0 ? 1 : 0);

    if (to_boundary != 0) {
      const bool reaches = to_boundary <= left;
      const uint32_t segment = reaches ? static_cast<uint32_t>(to_boundary) : left;
      const uint32_t ramp_frames = set_up_ramp(v);
      const uint32_t run = ramp_frames != 0 ? std::min(segment, ramp_frames) : segment;
      const uint64_t advance = v.backward ? 0 - step : step;

      // A silent voice (a faded-out note that loops on) only moves.
      if (ramp_frames != 0 || v.gain_left != 0 || v.gain_right != 0) {
        if (mix_run) {
          const MixRun r{s.data,      uint64_t{s.length} + 3, position,   advance,
                         v.gain_left, v.gain_right,           v.inc_left, v.inc_right};
          mix_run(r, dst + k, run);
        }
        v.gain_left += static_cast<int32_t>(run) * v.inc_left;
        v.gain_right += static_cast<int32_t>(run) * v.inc_right;
      }
      position += run * advance;
      k += run;

      if (ramp_frames != 0) {
        v.ramp_frames = static_cast<uint16_t>(ramp_frames - run);
        if (ramp_frames == run) {
          v.inc_right = 0;
          v.inc_left = 0;
          if (run < segment) continue;
        }
      }
      if (!reaches) break;
    }
    if (!cross_boundary(v, s, position)) return;
  }
  v.position = static_cast<uint32_t>(position >> 32);
  v.position_frac = static_cast<uint32_t>(position);
}

// The most any frame of the voice can add to one side's sums from here
// until its targets change, given that side's gain, ramp step and target.
// The gain moves in straight lines: on along a ramp under way, then along
// one to the target, which ends within 127 below it and starts no other.
// Each contribution is at most |x * gain| / 128 + 1 with |x| <= 64 * peak + 1.
uint64_t contribution_bound(const Voice& v, int64_t gain, int64_t inc, int64_t target) {
  int64_t most = std::max(std::abs(gain), 128 * std::abs(target) + 128);
  if (v.ramp_frames != 0) most = std::max(most, std::abs(gain + v.ramp_frames * inc));
  const uint64_t peak = v.sample->peak != 0 ? v.sample->peak : 32768;
  return (64 * peak + 1) * static_cast<uint64_t>(most) / 128 + 1;
}

// Whether the voices' contributions, all added up, stay within 32 bits on
// either side.
bool sums_fit_32_bits(const Module& m) {
  const Voice* const end = m.voices + m.voice_count;
  uint64_t left = 0, right = 0;
  for (const Voice* v = m.voices; v != end; ++v) {
    if (!v->sample) continue;
    left += contribution_bound(*v, v->gain_left, v->inc_left, v->target_left);
    right += contribution_bound(*v, v->gain_right, v->inc_right, v->target_right);
    if (left > INT32_MAX || right > INT32_MAX) return false;
  }
  return true;
}

// The block's sums so far as 64-bit ones.
void widen(MixAccumulator& acc) {
  for (uint32_t f = 0; f < BLOCK_FRAMES; ++f) {
    acc.frames[f][0] = acc.narrow[f][0];
    acc.frames[f][1] = acc.narrow[f][1];
  }
  acc.wide = true;
}

template <typename Sum>
void mix_all(Module& m, Sum (*dst)[2], uint32_t num_frames) {
  const MixRunInto<Sum> mix_run = mix_run_best<Sum>();
  Voice* const end = m.voices + m.voice_count;
  for (Voice* v = m.voices; v != end; ++v) {
    if (v->sample) mix_voice(*v, dst, num_frames, mix_run);
  }
}

}  // namespace

void clear_accumulator(MixAccumulator& acc) {
  std::memset(acc.narrow, 0, sizeof acc.narrow);
  acc.wide = false;
}

void mix_voices(Module& m, MixAccumulator& acc, uint32_t first_frame, uint32_t num_frames) {
  if (!acc.wide && sums_fit_32_bits(m)) {
    mix_all(m, acc.narrow + first_frame, num_frames);
    return;
  }
  if (!acc.wide) widen(acc);
  mix_all(m, acc.frames + first_frame, num_frames);
}

void skip_voices(Module& m, uint32_t num_frames) {
  Voice* const end = m.voices + m.voice_count;
  for (Voice* v = m.voices; v != end; ++v) {
    if (!v->sample) continue;
    // A voice its channel has handed a note away from is heard only while it
    // fades out. Once silent it stays so, and the next hand-over overwrites
    // all of it, so where it stands can never be heard: it stays put.
    const bool handed_away = is_handed_away(m, v);
    if (handed_away && v->ramp_frames == 0 && v->gain_left == 0 && v->gain_right == 0 && v->target_left == 0 &&
        v->target_right == 0)
      continue;
    mix_voice<int64_t>(*v, nullptr, num_frames, nullptr);
  }
}

}  // namespace xm
