// The slides more than one effect runs: tone portamento and volume slide.
#include "player/sequencer/effect_routines.h"

namespace xm {

void do_tone_porta(Channel& ch) {
  int64_t d = int64_t{ch.period} - ch.porta_target;
  int64_t s = 4 * int64_t{ch.porta_speed};
  if (d > 0) {
    ch.period = d <= s ? ch.porta_target : static_cast<int32_t>(ch.period - s);
  } else {
    ch.period = -d <= s ? ch.porta_target : static_cast<int32_t>(ch.period + s);
  }
  ch.update_flags |= UPD_PITCH;
}

void volume_slide(Channel& ch) {
  uint8_t m = ch.volslide_memory;
  if (m >> 4) {
    add_saturating(ch.volume, m >> 4);
  } else {
    add_saturating(ch.volume, -(m & 15));
  }
  ch.update_flags |= UPD_VOLUME;
}

}  // namespace xm
