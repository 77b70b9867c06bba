// Routines shared by the first-tick and later-tick effect handlers.
#include "player/sequencer/effects_shared.h"

#include <algorithm>

#include "player/voice/channel_update.h"
#include "player/voice/envelope.h"

namespace xm {

// Turns a channel's effect memory into pitch, volume, envelope and trigger changes. Most routines
// edit the Channel in place and OR an UPD_ bit into update_flags to mark what changed. Vibrato and
// tremolo share wave_value and scale_wave but keep separate positions, so both can run together. A
// delayed note resets envelopes and waves, then applies its volume column last.
const RetrigStep retrig_volume_table[16] = {
    {0, 1, 1, 0},   {-1, 1, 1, 0}, {-2, 1, 1, 0}, {-4, 1, 1, 0},
    {-8, 1, 1, 0},  {-16, 1, 1, 0}, {0, 2, 3, 0},  {0, 1, 1, 1},
    {0, 1, 1, 0},   {1, 1, 1, 0},  {2, 1, 1, 0},  {4, 1, 1, 0},
    {8, 1, 1, 0},   {16, 1, 1, 0}, {0, 3, 1, 1},  {0, 2, 1, 0},
};

// Samples at the old position, then advances it modulo 64: from 60 at speed 8, it returns the
// value at 60 and stores 4.
int32_t wave_value(const WaveRules& w, uint8_t& pos, uint8_t speed, uint8_t depth, int waveform) {
  int32_t p = pos & 63;
  pos = static_cast<uint8_t>((p + speed) & 63);
  switch (waveform & 3) {
    case 0: return (p < 32 ? w.sine[p] : -w.sine[p - 32]) * depth;
    // Falls from just below the peak to just above minus the peak over one cycle.
    case 1: return (w.peak - 1 - (w.peak + 1) / 32 * p) * depth;
    default: return (p < 32 ? w.peak : -w.peak) * depth;
  }
}

namespace {

int32_t scale_wave(const WaveRules& w, int32_t v, int shift) {
  // Shifting a negative value rounds down, so -5 >> 1 gives -3; negating around the shift gives
  // -2, keeping both half-waves symmetric.
  if (w.round_toward_zero && v < 0) return -(-v >> shift);
  return v >> shift;
}

}  // namespace

void do_vibrato(const Module& m, Channel& ch) {
  const WaveRules& w = m.rules->waves;
  int32_t v = wave_value(w, ch.vibrato_pos, ch.vibrato_speed, ch.vibrato_depth, ch.wave_control & 3);
  ch.pitch_delta = scale_wave(w, v, w.vibrato_shift) * w.vibrato_scale;
  ch.update_flags |= UPD_PITCH;
}

void do_tremolo(const Module& m, Channel& ch) {
  const WaveRules& w = m.rules->waves;
  int32_t v = wave_value(w, ch.tremolo_pos, ch.tremolo_speed, ch.tremolo_depth, (ch.wave_control >> 4) & 3);
  ch.volume_delta = scale_wave(w, v, w.tremolo_shift);
  ch.update_flags |= UPD_VOLUME;
}

void do_tone_porta(Channel& ch) {
  int64_t d = int64_t{ch.period} - ch.porta_target;
  int64_t s = 4 * int64_t{ch.porta_speed};
  if (d > 0) {
    // A step that would reach or pass the target lands on it: period 1000, target 990 and speed 3
    // give a step of 12, so the period becomes 990.
    ch.period = d <= s ? ch.porta_target : static_cast<int32_t>(ch.period - s);
  } else {
    ch.period = -d <= s ? ch.porta_target : static_cast<int32_t>(ch.period + s);
  }
  ch.update_flags |= UPD_PITCH;
}

void do_tremor(Channel& ch) {
  ch.update_flags |= UPD_VOLUME;
  int c = ch.tremor_count;
  // The counter runs from 0 to on + off + 1. With on 2 and off 1, counts 0 to 2 sound and 3 to 4
  // are silenced.
  if (c > ch.tremor_on) ch.volume_delta = saturate32(-int64_t{ch.volume});
  ch.tremor_count = c > ch.tremor_on + ch.tremor_off ? 0 : static_cast<uint8_t>(c + 1);
}

void volume_slide(Channel& ch) {
  uint8_t m = ch.volslide_memory;
  // A nonzero high nibble wins and the low one is ignored: 0x35 slides up by 3, 0x05 down by 5.
  if (m >> 4) {
    add_saturating(ch.volume, m >> 4);
  } else {
    add_saturating(ch.volume, -(m & 15));
  }
  ch.update_flags |= UPD_VOLUME;
}

int32_t retrig_volume(uint8_t mode, int32_t volume) {
  const RetrigStep& r = retrig_volume_table[mode & 15];
  // Multiplies before dividing to keep precision: mode 6 takes 64 to 128 / 3 = 42.
  int64_t v = (int64_t{volume} * r.mul) / r.div;
  return saturate32((v >> r.shift) + r.add);
}

void multi_retrigger(Channel& ch, int32_t tick) {
  uint8_t interval = ch.retrig_interval;
  // The zero test must come first, as it also guards the modulo.
  if (interval == 0 || tick % interval != 0) return;
  ch.update_flags |= UPD_TRIGGER;
  if (ch.retrig_mode != 0) {
    ch.volume = retrig_volume(ch.retrig_mode, ch.volume);
    ch.update_flags |= UPD_VOLUME;
  }
}

// Leaves vol_env_volume alone, so the level delayed_note_start has just chosen survives.
void clear_envelope_state(Channel& ch) {
  ch.vol_env_tick = 0;
  ch.vol_env_point = 0;
  ch.vol_env_slope = 0;
  ch.pan_env_tick = 0;
  ch.pan_env_point = 0;
  ch.pan_env_slope = 0;
  ch.autovib_sweep = 0;
  ch.autovib_pos = 0;
  ch.released = 0;
  ch.vol_env_done = 0;
  ch.pan_env_done = 0;
}

void restart_waves(Channel& ch) {
  // Bits 2 and 3 of a wave's control (values 4..15) keep it running.
  if ((ch.wave_control & 0x0C) == 0) ch.vibrato_pos = 0;
  if ((ch.wave_control & 0xC0) == 0) ch.tremolo_pos = 0;
}

void delayed_note_start(Channel& ch, uint8_t volume_byte, const Sample* sample) {
  ch.fade_volume = FADE_VOLUME_FULL;
  ch.volume = sample ? sample->volume : 0;
  // The old envelope level decides whether the delayed note is heard at all.
  ch.vol_env_volume = ch.vol_env_volume > 9 ? 64 : 0;
  clear_envelope_state(ch);
  restart_waves(ch);
  ch.period = ch.note_period;
  // No UPD_PANNING of its own: the panning restored on the row's first tick
  // stays, rather than the sample's default.
  ch.update_flags |= UPD_PITCH | UPD_VOLUME | UPD_TRIGGER;
  // Must come last: a set volume replaces the sample's, and a 0xF command targets note_period and
  // withdraws UPD_TRIGGER.
  volume_column_row(ch, volume_byte);
}

void set_envelope_position(Channel& ch, const Instrument& in, int32_t position) {
  if (!(in.volume_type & ENV_ON)) return;
  int n = std::min<int>(in.volume_point_count, ENVELOPE_POINTS);
  if (n == 0) return;
  const EnvelopePoint* pts = in.volume_points;
  int j = 0;
  while (j <= n - 2 && position > pts[j + 1].x) ++j;
  // Past the last point, or with a single point, there is no segment to interpolate, so the level
  // holds at the final point.
  if (j > n - 2) {
    ch.vol_env_done = 1;
    ch.vol_env_point = n - 1;
    ch.vol_env_volume = pts[n - 1].y;
    return;
  }
  ch.vol_env_done = 0;
  ch.vol_env_tick = position;
  ch.vol_env_slope = envelope_slope(pts[j], pts[j + 1]);
  // 16.16 fixed point: the segment's starting level plus slope times the ticks into it.
  ch.vol_env_value16 =
      static_cast<int32_t>(int64_t{pts[j].y} * 65536 + int64_t{position - pts[j].x} * ch.vol_env_slope);
  ch.vol_env_volume = ch.vol_env_value16 / 65536;  // toward zero, unlike the step's shift
  // Names the point being approached, not the one just left.
  ch.vol_env_point = j + 1;
}

}  // namespace xm
