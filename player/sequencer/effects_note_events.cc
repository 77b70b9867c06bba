// What happens to a note within its row: the multi-retrigger, the delayed
// note start, the envelope position (Lxx) and the envelope reset.
#include "player/sequencer/effect_routines.h"

#include <algorithm>

#include "player/voice/envelope.h"

namespace xm {

const RetrigStep retrig_volume_table[16] = {
    {0, 1, 1, 0},   {-1, 1, 1, 0}, {-2, 1, 1, 0}, {-4, 1, 1, 0},
    {-8, 1, 1, 0},  {-16, 1, 1, 0}, {0, 2, 3, 0},  {0, 1, 1, 1},
    {0, 1, 1, 0},   {1, 1, 1, 0},  {2, 1, 1, 0},  {4, 1, 1, 0},
    {8, 1, 1, 0},   {16, 1, 1, 0}, {0, 3, 1, 1},  {0, 2, 1, 0},
};

int32_t retrig_volume(uint8_t mode, int32_t volume) {
  const RetrigStep& r = retrig_volume_table[mode & 15];
  int64_t v = (int64_t{volume} * r.mul) / r.div;
  return saturate32((v >> r.shift) + r.add);
}

void multi_retrigger(Channel& ch, int32_t tick) {
  uint8_t interval = ch.retrig_interval;
  if (interval == 0 || tick % interval != 0) return;
  ch.update_flags |= UPD_TRIGGER;
  if (ch.retrig_mode != 0) {
    ch.volume = retrig_volume(ch.retrig_mode, ch.volume);
    ch.update_flags |= UPD_VOLUME;
  }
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
  volume_column_row(ch, volume_byte);
}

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

void set_envelope_position(Channel& ch, const Instrument& in, int32_t position) {
  if (!(in.volume_type & ENV_ON)) return;
  int n = std::min<int>(in.volume_point_count, ENVELOPE_POINTS);
  if (n == 0) return;
  const EnvelopePoint* pts = in.volume_points;
  int j = 0;
  while (j <= n - 2 && position > pts[j + 1].x) ++j;
  if (j > n - 2) {
    ch.vol_env_done = 1;
    ch.vol_env_point = n - 1;
    ch.vol_env_volume = pts[n - 1].y;
    return;
  }
  ch.vol_env_done = 0;
  ch.vol_env_tick = position;
  ch.vol_env_slope = envelope_slope(pts[j], pts[j + 1]);
  ch.vol_env_value16 =
      static_cast<int32_t>(int64_t{pts[j].y} * 65536 + int64_t{position - pts[j].x} * ch.vol_env_slope);
  ch.vol_env_volume = ch.vol_env_value16 / 65536;  // toward zero, unlike the step's shift
  ch.vol_env_point = j + 1;
}

}  // namespace xm
