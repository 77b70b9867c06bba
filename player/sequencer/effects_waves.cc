// The vibrato, tremolo and tremor waves, and their restart on a new note.
#include "player/sequencer/effect_routines.h"

namespace xm {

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

void do_tremor(Channel& ch) {
  ch.update_flags |= UPD_VOLUME;
  int c = ch.tremor_count;
  if (c > ch.tremor_on) ch.volume_delta = saturate32(-int64_t{ch.volume});
  ch.tremor_count = c > ch.tremor_on + ch.tremor_off ? 0 : static_cast<uint8_t>(c + 1);
}

void restart_waves(Channel& ch) {
  // Bits 2 and 3 of a wave's control (values 4..15) keep it running.
  if ((ch.wave_control & 0x0C) == 0) ch.vibrato_pos = 0;
  if ((ch.wave_control & 0xC0) == 0) ch.tremolo_pos = 0;
}

}  // namespace xm
