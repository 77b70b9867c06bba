// The routines both first-tick and later-tick effect handlers use (effects_waves.cc,
// effects_slides.cc, effects_note_events.cc), and the small helpers of every handler.
#pragma once

#include <cstdint>
#include <limits>

#include "player/model/model.h"
#include "player/model/channel.h"
#include "player/sequencer/effects.h"

namespace xm {

// Volume change of the multi-retrigger for mode c:
// new volume = ((v * mul) / div >> shift) + add, division toward zero.
struct RetrigStep {
  int8_t add;
  uint8_t mul;
  uint8_t div;
  uint8_t shift;
};
extern const RetrigStep retrig_volume_table[16];

// A zero parameter repeats the last one.
inline void remember(uint8_t& memory, uint8_t value) {
  if (value != 0) memory = value;
}
inline void cancel_trigger(Channel& ch) { ch.update_flags &= static_cast<uint8_t>(~UPD_TRIGGER); }

// Songs that keep sliding or doubling would overflow; stop at the limits.
inline int32_t saturate32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}
inline void add_saturating(int32_t& value, int64_t delta) { value = saturate32(int64_t{value} + delta); }

// Value of the format's wave at pos times depth, then pos advances by speed.
// waveform: 0 sine, 1 ramp, 2 and 3 square.
int32_t wave_value(const WaveRules& w, uint8_t& pos, uint8_t speed, uint8_t depth, int waveform);

// A MOD song's portamentos stop at its period limits; an XM song has none.
inline void keep_period_in_range(const Module& m, Channel& ch) {
  if (m.period_max == 0) return;
  if (ch.period < m.period_min) ch.period = m.period_min;
  if (ch.period > m.period_max) ch.period = m.period_max;
}

void do_vibrato(const Module& m, Channel& ch);
void do_tremolo(const Module& m, Channel& ch);
void do_tone_porta(Channel& ch);
void do_tremor(Channel& ch);
// Axy, 5xy and 6xy: the high nibble of volslide_memory raises, else the low one lowers.
void volume_slide(Channel& ch);
int32_t retrig_volume(uint8_t mode, int32_t volume);
// Rxy on a later tick.
void multi_retrigger(Channel& ch, int32_t tick);
// EDy reaching its tick: the row's note starts now.
void delayed_note_start(Channel& ch, uint8_t volume_byte, const Sample* sample);
// Lxx: moves the volume envelope to tick `position`.
void set_envelope_position(Channel& ch, const Instrument& in, int32_t position);
// Envelope group vol_env_tick .. pan_env_done back to zero.
void clear_envelope_state(Channel& ch);
// A new note or instrument restarts the vibrato and tremolo waves unless their
// controls say to keep them running.
void restart_waves(Channel& ch);

}  // namespace xm
