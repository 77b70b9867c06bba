// Effect-column handlers for the first tick of a row as XM plays them, and
// XM's tables.
#include "player/sequencer/effects.h"
#include "player/sequencer/effects_row_handlers.h"
#include "player/sequencer/effect_routines.h"
#include "player/model/voice.h"

namespace xm {

// 1xx and 2xx share one memory.
void row_porta(Channel& ch, const Cell&, uint8_t param, Module&, RowContext&) {
  remember(ch.porta_memory, param);
}

void row_tone_porta(Channel& ch, const Cell&, uint8_t param, Module&, RowContext&) {
  remember(ch.porta_speed, param);
  ch.porta_target = ch.note_period;
  cancel_trigger(ch);
}

// The vibrato already acts on the first tick.
void row_vibrato(Channel& ch, const Cell&, uint8_t param, Module& m, RowContext&) {
  remember(ch.vibrato_speed, param >> 4);
  remember(ch.vibrato_depth, param & 15);
  do_vibrato(m, ch);
}

// The speed stays what the last 3xx or volume-column Fy set.
void row_tone_porta_volslide(Channel& ch, const Cell&, uint8_t param, Module&, RowContext&) {
  remember(ch.volslide_memory, param);
  ch.porta_target = ch.note_period;
  cancel_trigger(ch);
}

void row_vibrato_volslide(Channel& ch, const Cell&, uint8_t param, Module& m, RowContext&) {
  remember(ch.volslide_memory, param);
  do_vibrato(m, ch);
}

// The tremolo starts on the second tick.
void row_tremolo(Channel& ch, const Cell&, uint8_t param, Module&, RowContext&) {
  remember(ch.tremolo_speed, param >> 4);
  remember(ch.tremolo_depth, param & 15);
}

void row_set_panning(Channel& ch, const Cell&, uint8_t param, Module&, RowContext&) {
  ch.panning = param;
  ch.update_flags |= UPD_PANNING;
}

// An offset past the loop region leaves the voice's sound as it is: the row's
// note just does not start.
void row_sample_offset(Channel& ch, const Cell&, uint8_t param, Module&, RowContext& ctx) {
  if (param != 0) ch.offset_memory = uint32_t{param} * 256;
  uint64_t region_end = 0;
  if (ctx.sample) region_end = uint64_t{ctx.sample->loop_start} + ctx.sample->loop_length;
  if (ch.offset_memory < region_end) {
    ch.voice->start_offset = ch.offset_memory;
  } else {
    cancel_trigger(ch);
    ch.voice->start_offset = 0;
  }
}

void row_volume_slide(Channel& ch, const Cell&, uint8_t param, Module&, RowContext&) {
  remember(ch.volslide_memory, param);
}

void row_position_jump(Channel&, const Cell&, uint8_t param, Module& m, RowContext& ctx) {
  m.next_row = 0;
  m.next_order = param < m.song_length ? param : 0;
  ctx.jump_seen = true;
}

void row_set_volume(Channel& ch, const Cell&, uint8_t param, Module&, RowContext&) {
  ch.volume = param;
}

// The nibbles are decimal digits, unchecked: DFF is row 165.
void row_pattern_break(Channel&, const Cell&, uint8_t param, Module& m, RowContext& ctx) {
  m.next_row = 10 * (param >> 4) + (param & 15);
  if (ctx.jump_seen) return;
  int32_t next = m.current_order + 1;
  m.next_order = next < m.song_length ? next : 0;
}

void row_speed_tempo(Channel&, const Cell&, uint8_t param, Module& m, RowContext&) {
  if (param < 32) {
    m.speed = param;
  } else {
    set_bpm(m, param);
  }
}

void row_set_global_volume(Channel&, const Cell&, uint8_t param, Module& m, RowContext&) {
  m.global_volume = param;
}

// One memory for the whole song.
void row_global_volslide(Channel&, const Cell&, uint8_t param, Module& m, RowContext&) {
  remember(m.global_volslide_memory, param);
}

void row_envelope_position(Channel& ch, const Cell&, uint8_t param, Module&, RowContext& ctx) {
  if (ctx.instrument) set_envelope_position(ch, *ctx.instrument, param);
}

void row_panning_slide(Channel& ch, const Cell&, uint8_t param, Module&, RowContext&) {
  if (param == 0) return;
  ch.panslide_memory = param;
  ch.update_flags |= UPD_PANNING;
}

// Both nibbles are taken together; the first retrigger is on tick y.
void row_multi_retrigger(Channel& ch, const Cell&, uint8_t param, Module&, RowContext&) {
  if (param == 0) return;
  ch.retrig_mode = param >> 4;
  ch.retrig_interval = param & 15;
}

void row_tremor(Channel& ch, const Cell&, uint8_t param, Module&, RowContext&) {
  if (param != 0) {
    ch.tremor_on = param >> 4;
    ch.tremor_off = param & 15;
  }
  do_tremor(ch);
}

void row_extra_fine_porta(Channel& ch, const Cell&, uint8_t param, Module&, RowContext&) {
  uint8_t y = param & 15;
  switch (param >> 4) {
    case 1:
      remember(ch.xfine_up_memory, y);
      add_saturating(ch.period, -int64_t{ch.xfine_up_memory});
      break;
    case 2:
      remember(ch.xfine_down_memory, y);
      add_saturating(ch.period, ch.xfine_down_memory);
      break;
    default: break;
  }
}

// ---- Exy, with y = param & 15 ----

void row_fine_porta_up(Channel& ch, const Cell&, uint8_t param, Module& m, RowContext&) {
  remember(ch.fine_up_memory, param & 15);
  add_saturating(ch.period, -4 * int64_t{ch.fine_up_memory});
  keep_period_in_range(m, ch);
}

void row_fine_porta_down(Channel& ch, const Cell&, uint8_t param, Module& m, RowContext&) {
  remember(ch.fine_down_memory, param & 15);
  add_saturating(ch.period, 4 * int64_t{ch.fine_down_memory});
  keep_period_in_range(m, ch);
}

void row_vibrato_control(Channel& ch, const Cell&, uint8_t param, Module&, RowContext&) {
  ch.wave_control = static_cast<uint8_t>((ch.wave_control & 0xF0) | (param & 15));
}

// Writes the sample itself: every later note on it, on any channel, hears it.
void row_set_finetune(Channel&, const Cell&, uint8_t param, Module&, RowContext& ctx) {
  if (ctx.sample) ctx.sample->finetune = static_cast<int8_t>(param & 15);
}

// The loop stays in the current order: next_order is left alone.
void row_pattern_loop(Channel& ch, const Cell&, uint8_t param, Module& m, RowContext&) {
  uint8_t y = param & 15;
  if (y == 0) {
    ch.loop_row = m.current_row;
  } else if (ch.loop_count == 0) {
    ch.loop_count = y;
    m.next_row = ch.loop_row;
  } else if (--ch.loop_count != 0) {
    m.next_row = ch.loop_row;
  }
}

void row_tremolo_control(Channel& ch, const Cell&, uint8_t param, Module&, RowContext&) {
  ch.wave_control = static_cast<uint8_t>((ch.wave_control & 0x0F) | ((param & 15) << 4));
}

void row_set_panning_coarse(Channel& ch, const Cell&, uint8_t param, Module&, RowContext&) {
  ch.panning = 16 * (param & 15);
  ch.update_flags |= UPD_PANNING;
}

// EAy and EBy share one signed memory, so EA0 and EB0 repeat the last
// fine slide in its own direction.
void row_fine_volslide_up(Channel& ch, const Cell&, uint8_t param, Module&, RowContext&) {
  if (param & 15) ch.fine_volslide_memory = static_cast<int8_t>(-(param & 15));
  add_saturating(ch.volume, -int64_t{ch.fine_volslide_memory});
}

void row_fine_volslide_down(Channel& ch, const Cell&, uint8_t param, Module&, RowContext&) {
  if (param & 15) ch.fine_volslide_memory = static_cast<int8_t>(param & 15);
  add_saturating(ch.volume, -int64_t{ch.fine_volslide_memory});
}

// The row's note and instrument are taken in, but nothing reaches the voice
// until tick y.
void row_note_delay(Channel& ch, const Cell&, uint8_t, Module&, RowContext& ctx) {
  ch.period = ctx.row_period;
  ch.volume = ctx.row_volume;
  ch.panning = ctx.row_panning;
  ch.update_flags = 0;
}

// Counted at the speed in force at this point of the row.
void row_pattern_delay(Channel&, const Cell&, uint8_t param, Module& m, RowContext&) {
  m.pattern_delay = (param & 15) * m.speed;
}

// Exy: the sub-effect x picks the handler of the song's format, which reads y itself.
void row_extended(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx) {
  RowEffect handler = effect_tables(m).extended_row[param >> 4];
  if (handler) handler(ch, cell, param, m, ctx);
}

const RowEffect xm_extended_row_effects[16] = {
    nullptr,                 // E0
    row_fine_porta_up,       // E1
    row_fine_porta_down,     // E2
    nullptr,                 // E3 glissando control: not supported
    row_vibrato_control,     // E4
    row_set_finetune,        // E5
    row_pattern_loop,        // E6
    row_tremolo_control,     // E7
    row_set_panning_coarse,  // E8
    nullptr,                 // E9 retrigger: later ticks only
    row_fine_volslide_up,    // EA
    row_fine_volslide_down,  // EB
    nullptr,                 // EC note cut: later ticks only
    row_note_delay,          // ED
    row_pattern_delay,       // EE
    nullptr,                 // EF
};

const RowEffect xm_row_effects[ROW_EFFECT_COUNT] = {
    nullptr,                  // 0 arpeggio: later ticks only
    row_porta,                // 1 portamento up
    row_porta,                // 2 portamento down
    row_tone_porta,           // 3
    row_vibrato,              // 4
    row_tone_porta_volslide,  // 5
    row_vibrato_volslide,     // 6
    row_tremolo,              // 7
    row_set_panning,          // 8
    row_sample_offset,        // 9
    row_volume_slide,         // A
    row_position_jump,        // B
    row_set_volume,           // C
    row_pattern_break,        // D
    row_extended,             // E
    row_speed_tempo,          // F
    row_set_global_volume,    // G
    row_global_volslide,      // H
    nullptr,                  // I
    nullptr,                  // J
    nullptr,                  // K key off: process_row has already released the channel
    row_envelope_position,    // L
    nullptr,                  // M
    nullptr,                  // N
    nullptr,                  // O
    row_panning_slide,        // P
    nullptr,                  // Q
    row_multi_retrigger,      // R
    nullptr,                  // S
    row_tremor,               // T
    nullptr,                  // U
    nullptr,                  // V
    nullptr,                  // W
    row_extra_fine_porta,     // X
};

}  // namespace xm
