// Volume and panning envelopes and the key-off fade-out, one tick at a time.
#include <algorithm>

#include "player/voice/envelope.h"

namespace xm {

namespace {

// The per-channel state of one envelope, in the Channel's fields.
struct EnvelopeState {
  int32_t& tick;
  int32_t& point;
  int32_t& slope;    // 16.16 per tick
  int32_t& value16;  // 16.16
  int32_t& output;
  uint8_t& done;
};

// Levels are stored as read (up to 65,535), so the 16.16 fields can overflow;
// they wrap at 32 bits, as 32-bit registers would.
int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

EnvelopeState state_of(Channel& ch, EnvelopeKind which) {
  if (which == EnvelopeKind::VOLUME) {
    return {ch.vol_env_tick,    ch.vol_env_point,  ch.vol_env_slope,
            ch.vol_env_value16, ch.vol_env_volume, ch.vol_env_done};
  }
  return {ch.pan_env_tick,    ch.pan_env_point,   ch.pan_env_slope,
          ch.pan_env_value16, ch.pan_env_panning, ch.pan_env_done};
}

}  // namespace

int32_t envelope_slope(const EnvelopePoint& from, const EnvelopePoint& to) {
  const int32_t dx = static_cast<int32_t>(to.x) - from.x;
  const int32_t rise = wrap32((static_cast<int64_t>(to.y) - from.y) << 16);
  // Divided in 64 bits: the wrapped rise over a dx of -1 must not trap.
  return dx == 0 ? 0 : wrap32(static_cast<int64_t>(rise) / dx);
}

void envelope_step(Channel& ch, const Instrument& in, EnvelopeKind which) {
  const bool volume = which == EnvelopeKind::VOLUME;
  const Envelope env = volume ? volume_envelope(in) : panning_envelope(in);
  EnvelopeState st = state_of(ch, which);

  ch.update_flags |= volume ? UPD_VOLUME : UPD_PANNING;
  if (st.done) return;

  // Only 12 points are stored; counts and indices beyond them are ignored.
  const uint32_t count = std::min<uint32_t>(env.point_count, ENVELOPE_POINTS);
  const bool sustain = (env.type & ENV_SUSTAIN) && env.sustain < count;
  const bool loop = (env.type & ENV_LOOP) && env.loop_start < count && env.loop_end < count;
  const EnvelopePoint* pts = env.points;

  // Unsigned, so that no point index outside the stored points is ever read.
  if (static_cast<uint32_t>(st.point) < count) {
    if (st.tick != pts[st.point].x) {
      st.value16 = wrap32(static_cast<int64_t>(st.value16) + st.slope);
    } else {
      // On a point. The loop jump comes before the sustain hold, so a sustain
      // on the loop-end point is never held there.
      if (loop && st.point == env.loop_end) {
        st.point = env.loop_start;
        st.tick = pts[st.point].x;
      }
      st.output = pts[st.point].y;
      if (static_cast<uint32_t>(st.point) == count - 1) {
        ++st.done;
        return;
      }
      if (sustain && st.point == env.sustain && !ch.released) return;

      const EnvelopePoint& from = pts[st.point];
      const EnvelopePoint& to = pts[st.point + 1];
      st.value16 = wrap32(static_cast<int64_t>(from.y) << 16);
      st.slope = envelope_slope(from, to);
      ++st.point;
    }
  }
  st.output = st.value16 >> 16;
  st.tick = wrap32(static_cast<int64_t>(st.tick) + 1);
}

void fade_step(Channel& ch, const Instrument& in) {
  ch.fade_volume = std::max<int32_t>(ch.fade_volume - in.fadeout, 0);
  ch.update_flags |= UPD_VOLUME;
}

}  // namespace xm
