// The volume column on the first and the later ticks of a row.
#include "player/sequencer/effects.h"
#include "player/sequencer/effect_routines.h"

namespace xm {

namespace {
// Dy and Ey, on every tick of the row: unclamped, but never overflowing.
void slide_panning(Channel& ch, int32_t delta) {
  add_saturating(ch.panning, delta);
  ch.update_flags |= UPD_PANNING;
}
}  // namespace

// Volume and panning may leave their nominal ranges; channel_update clamps
// what reaches the voice.
void volume_column_row(Channel& ch, uint8_t v) {
  int32_t y = v & 15;
  switch (v >> 4) {
    case 0x1: case 0x2: case 0x3: case 0x4:
      ch.volume = v - 0x10;
      break;
    case 0x5:
      if (v == 0x50) ch.volume = 64;
      break;
    case 0x6: case 0x8: add_saturating(ch.volume, -y); break;  // slide / fine slide down
    case 0x7: case 0x9: add_saturating(ch.volume, y); break;   // slide / fine slide up
    case 0xA: ch.vibrato_speed = static_cast<uint8_t>(y); break;  // 0 included
    case 0xB: ch.vibrato_depth = static_cast<uint8_t>(y); break;  // the vibrato runs on later ticks
    case 0xC:
      ch.panning = 16 * y;
      ch.update_flags |= UPD_PANNING;
      break;
    case 0xD: slide_panning(ch, -y); break;
    case 0xE: slide_panning(ch, y); break;
    case 0xF:
      if (y != 0) ch.porta_speed = static_cast<uint8_t>(16 * y);
      ch.porta_target = ch.note_period;
      ch.update_flags &= static_cast<uint8_t>(~UPD_TRIGGER);
      break;
    default: break;
  }
}

// The plain slides act again on every later tick, so a row slides speed times.
void volume_column_tick(const Module& m, Channel& ch, uint8_t v) {
  int32_t y = v & 15;
  switch (v >> 4) {
    case 0x6:
      add_saturating(ch.volume, -y);
      ch.update_flags |= UPD_VOLUME;
      break;
    case 0x7:
      add_saturating(ch.volume, y);
      ch.update_flags |= UPD_VOLUME;
      break;
    case 0xB:
      ch.vibrato_depth = static_cast<uint8_t>(y);
      do_vibrato(m, ch);
      break;
    case 0xD: slide_panning(ch, -y); break;
    case 0xE: slide_panning(ch, y); break;
    case 0xF: do_tone_porta(ch); break;
    default: break;
  }
}

}  // namespace xm
