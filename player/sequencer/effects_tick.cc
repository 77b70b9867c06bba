// Effect-column handlers for the later ticks of a row, and their table.
#include <algorithm>

#include "player/sequencer/effects.h"
#include "player/sequencer/effect_routines.h"
#include "player/voice/pitch.h"

namespace xm {

namespace {

// Tick 0 of each group of three plays the plain note.
void tick_arpeggio(Channel& ch, const Cell&, uint8_t x, uint8_t y, Module& m, RowContext& ctx) {
  if (x == 0 && y == 0) return;
  const Sample& s = ctx.sample ? *ctx.sample : m.empty_sample;
  NoteTable table = note_table(m);
  switch (m.tick % 3) {
    case 1: ch.pitch_delta = semitone_delta(ch.effective_note, x, s, table); break;
    case 2: ch.pitch_delta = semitone_delta(ch.effective_note, y, s, table); break;
    default: break;
  }
  ch.update_flags |= UPD_PITCH;
}

// Both portamentos stop at a period of 1, and within a MOD song's limits.
void tick_porta_up(Channel& ch, const Cell&, uint8_t, uint8_t, Module& m, RowContext&) {
  ch.period = std::max(saturate32(int64_t{ch.period} - 4 * int64_t{ch.porta_memory}), 1);
  keep_period_in_range(m, ch);
  ch.pitch_delta = 0;
  ch.update_flags |= UPD_PITCH;
}

void tick_porta_down(Channel& ch, const Cell&, uint8_t, uint8_t, Module& m, RowContext&) {
  ch.period = std::max(saturate32(int64_t{ch.period} + 4 * int64_t{ch.porta_memory}), 1);
  keep_period_in_range(m, ch);
  ch.pitch_delta = 0;
  ch.update_flags |= UPD_PITCH;
}

void tick_tone_porta(Channel& ch, const Cell&, uint8_t, uint8_t, Module&, RowContext&) {
  do_tone_porta(ch);
}

void tick_vibrato(Channel& ch, const Cell&, uint8_t, uint8_t, Module& m, RowContext&) { do_vibrato(m, ch); }

void tick_tone_porta_volslide(Channel& ch, const Cell&, uint8_t, uint8_t, Module&, RowContext&) {
  do_tone_porta(ch);
  volume_slide(ch);
}

void tick_vibrato_volslide(Channel& ch, const Cell&, uint8_t, uint8_t, Module& m, RowContext&) {
  do_vibrato(m, ch);
  volume_slide(ch);
}

void tick_tremolo(Channel& ch, const Cell&, uint8_t, uint8_t, Module& m, RowContext&) { do_tremolo(m, ch); }

void tick_volume_slide(Channel& ch, const Cell&, uint8_t, uint8_t, Module&, RowContext&) {
  volume_slide(ch);
}

// No flag: channels pick the new global volume up when their volume is next
// recomputed.
void tick_global_volslide(Channel&, const Cell&, uint8_t, uint8_t, Module& m, RowContext&) {
  uint8_t mem = m.global_volslide_memory;
  if (mem >> 4) {
    add_saturating(m.global_volume, mem >> 4);
  } else {
    add_saturating(m.global_volume, -(mem & 15));
  }
}

// Unlike the volume column's panning slides, Pxy stays within 0..255.
void tick_panning_slide(Channel& ch, const Cell&, uint8_t, uint8_t, Module&, RowContext&) {
  uint8_t mem = ch.panslide_memory;
  int32_t right = mem >> 4;
  int32_t left = mem & 15;
  if (right == 0) {
    ch.panning = std::max(saturate32(int64_t{ch.panning} - left), 0);
  } else {
    ch.panning = std::min(saturate32(int64_t{ch.panning} + right), 255);
  }
  ch.update_flags |= UPD_PANNING;
}

void tick_multi_retrigger(Channel& ch, const Cell&, uint8_t, uint8_t, Module& m, RowContext&) {
  multi_retrigger(ch, m.tick);
}

void tick_tremor(Channel& ch, const Cell&, uint8_t, uint8_t, Module&, RowContext&) { do_tremor(ch); }

// ---- Exy on later ticks ----

void tick_retrigger(Channel& ch, const Cell&, uint8_t, uint8_t y, Module& m, RowContext&) {
  if (y != 0 && m.tick % y == 0) ch.update_flags |= UPD_PITCH | UPD_VOLUME | UPD_TRIGGER;
}

void tick_note_cut(Channel& ch, const Cell&, uint8_t, uint8_t y, Module& m, RowContext&) {
  if (m.tick != y) return;
  ch.volume = 0;
  ch.update_flags |= UPD_VOLUME;
}

// Around the start the voice gets only a new step: no volume, panning or start.
void tick_note_delay(Channel& ch, const Cell& cell, uint8_t, uint8_t y, Module& m, RowContext& ctx) {
  if (m.tick == y) {
    delayed_note_start(ch, cell.volume_byte, ctx.sample);
  } else {
    ch.update_flags = 0;
  }
}

// E9, EC and ED act on later ticks, by x.
const TickEffect extended_tick_effects[16] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    tick_retrigger,   // E9
    nullptr, nullptr,
    tick_note_cut,    // EC
    tick_note_delay,  // ED
    nullptr, nullptr,
};

// Exy: the sub-effect x picks the handler.
void tick_extended(Channel& ch, const Cell& cell, uint8_t x, uint8_t y, Module& m, RowContext& ctx) {
  TickEffect handler = extended_tick_effects[x];
  if (handler) handler(ch, cell, x, y, m, ctx);
}

}  // namespace

const TickEffect tick_effects[TICK_EFFECT_COUNT] = {
    tick_arpeggio,             // 0
    tick_porta_up,             // 1
    tick_porta_down,           // 2
    tick_tone_porta,           // 3
    tick_vibrato,              // 4
    tick_tone_porta_volslide,  // 5
    tick_vibrato_volslide,     // 6
    tick_tremolo,              // 7
    nullptr,                   // 8
    nullptr,                   // 9
    tick_volume_slide,         // A
    nullptr,                   // B
    nullptr,                   // C
    nullptr,                   // D
    tick_extended,             // E
    nullptr,                   // F
    nullptr,                   // G
    tick_global_volslide,      // H
    nullptr,                   // I
    nullptr,                   // J
    nullptr,                   // K
    nullptr,                   // L
    nullptr,                   // M
    nullptr,                   // N
    nullptr,                   // O
    tick_panning_slide,        // P
    nullptr,                   // Q
    tick_multi_retrigger,      // R
    nullptr,                   // S
    tick_tremor,               // T
};

}  // namespace xm
