// The per-tick conversion of a Channel into its Voice: auto-vibrato, note
// start with hand-over to the partner voice, volume, panning and step.
#include "player/voice/channel_update.h"

#include <algorithm>
#include <cstdlib>

#include "player/voice/auto_vibrato.h"
#include "player/voice/pitch.h"
#include "player/voice/voice_pool.h"
#include "player/model/voice.h"

namespace xm {

namespace {

constexpr int64_t MAX_VOLUME_PRODUCT = 255 * 64 * 64;  // volume * 255 * global volume
constexpr int32_t MAX_FINAL_VOLUME = 127;

void set_targets(Voice& v) {
  v.target_right = v.final_volume * v.final_panning / 255;
  v.target_left = v.final_volume * (255 - v.final_panning) / 255;
}

// A sounding voice hands its sound to the partner, which fades it out while
// the note starts from silence on the voice the channel plays on next.
void start_note(Module& m, Channel& ch, const Sample& s) {
  Voice* v = ch.voice;
  if (v->sample) {
    Voice& old = *v;
    Voice& partner = partner_voice(m, old);
    partner.final_volume = old.final_volume;
    partner.final_panning = old.final_panning;
    partner.start_offset = old.start_offset;
    partner.target_right = old.target_right;
    partner.target_left = old.target_left;
    partner.position = old.position;
    partner.step_frac = old.step_frac;
    partner.step_int = old.step_int;
    partner.last_targets = old.last_targets;
    partner.inc_right = old.inc_right;
    partner.inc_left = old.inc_left;
    old.final_volume = 0;
    old.target_right = 0;
    old.target_left = 0;
    v = &partner;
    ch.voice = v;
  }
  v->sample = &s;
  v->position_frac = 0;
  v->gain_right = 0;
  v->gain_left = 0;
  v->ramp_frames = 0;
  v->backward = 0;
  v->position = v->start_offset;
  v->start_offset = 0;
}

void update_volume(const Module& m, const Channel& ch, Voice& v) {
  const int64_t a = static_cast<int64_t>(ch.volume) + ch.volume_delta;
  // Beyond the clamp only the sign matters, so limit the factor first and the
  // product of saturated volumes cannot overflow.
  const int64_t scaled = std::clamp<int64_t>(a * 255, -MAX_VOLUME_PRODUCT - 1, MAX_VOLUME_PRODUCT + 1);
  const int64_t p = std::clamp<int64_t>(scaled * m.global_volume, 0, MAX_VOLUME_PRODUCT);
  // Envelope levels are stored as read, so V is brought back into range.
  const int64_t volume = (p * ch.vol_env_volume * ch.fade_volume) >> 35;
  v.final_volume = static_cast<int32_t>(std::clamp<int64_t>(volume, 0, MAX_FINAL_VOLUME));
  set_targets(v);
}

void update_panning(const Channel& ch, Voice& v) {
  const int64_t p = ch.panning;
  const int64_t e = ch.pan_env_panning;
  // The envelope moves the panning less the nearer it is to either side.
  const int64_t reach = (128 - std::abs(p - 128)) >> 5;
  v.final_panning = static_cast<int32_t>(std::clamp<int64_t>(p + (e - 32) * reach, 0, 255));
  set_targets(v);
}

// Written every tick: the mixer replaces a zero step in the voice itself.
void update_pitch(const Module& m, Channel& ch, Voice& v) {
  const uint8_t linear = (m.flags & FLAG_LINEAR_TABLE) ? 1 : 0;
  if (!ch.step_known || ch.step_period != ch.period || ch.step_pitch_delta != ch.pitch_delta ||
      ch.step_rate != m.output_rate || ch.step_linear != linear) {
    const Step step = frequency_step(pitch_frequency(ch.period, ch.pitch_delta, linear, m.rules->amiga_clock), m.output_rate);
    ch.step_known = 1;
    ch.step_linear = linear;
    ch.step_period = ch.period;
    ch.step_pitch_delta = ch.pitch_delta;
    ch.step_rate = m.output_rate;
    ch.step_int = step.step_int;
    ch.step_frac = step.step_frac;
  }
  v.step_int = ch.step_int;
  v.step_frac = ch.step_frac;
}

}  // namespace

void channel_update(Module& m, Channel& ch, const Sample& s, const Instrument& in) {
  auto_vibrato_step(ch, in);
  if (ch.update_flags & UPD_TRIGGER) start_note(m, ch, s);
  Voice& v = *ch.voice;
  if (ch.update_flags & UPD_VOLUME) update_volume(m, ch, v);
  if (ch.update_flags & UPD_PANNING) update_panning(ch, v);
  update_pitch(m, ch, v);
  if (ch.muted) v.target_left = v.target_right = 0;
}

void channel_set_muted(Channel& ch, bool muted) {
  if (ch.muted == muted) return;
  ch.muted = muted ? 1 : 0;
  Voice& v = *ch.voice;
  if (muted) {
    v.target_left = v.target_right = 0;
  } else {
    set_targets(v);
  }
}

}  // namespace xm
