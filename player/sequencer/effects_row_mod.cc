// First-tick handlers where a MOD plays an effect otherwise than XM, and
// MOD's tables: the rest of them are XM's handlers.
//
// The Amiga trackers keep no memory for the slides (100, 200, A00, 500,
// 600, E10, E20, EA0, EB0 do nothing), start the vibrato on the second
// tick, end the song at F00, count a pattern delay at the speed its row
// ends with, and start a note whose offset lies past the sample's end.
#include "player/sequencer/effects.h"
#include "player/sequencer/effects_row_handlers.h"
#include "player/sequencer/effect_routines.h"
#include "player/model/voice.h"

namespace xm {

namespace {

void mod_porta(Channel& ch, const Cell&, uint8_t param, Module&, RowContext&) { ch.porta_memory = param; }

void mod_vibrato(Channel& ch, const Cell&, uint8_t param, Module&, RowContext&) {
  remember(ch.vibrato_speed, param >> 4);
  remember(ch.vibrato_depth, param & 15);
}

void mod_tone_porta_volslide(Channel& ch, const Cell&, uint8_t param, Module&, RowContext&) {
  ch.volslide_memory = param;
  ch.porta_target = ch.note_period;
  cancel_trigger(ch);
}

void mod_vibrato_volslide(Channel& ch, const Cell&, uint8_t param, Module&, RowContext&) {
  ch.volslide_memory = param;
}

void mod_volume_slide(Channel& ch, const Cell&, uint8_t param, Module&, RowContext&) { ch.volslide_memory = param; }

// At or past the end the note starts all the same, as on the Amiga: a looped
// sample plays its loop, any other is silent at once.
void mod_sample_offset(Channel& ch, const Cell&, uint8_t param, Module&, RowContext& ctx) {
  if (param != 0) ch.offset_memory = uint32_t{param} * 256;
  if (!ctx.sample) return;
  const Sample& s = *ctx.sample;
  if (ch.offset_memory < uint64_t{s.loop_start} + s.loop_length) {
    ch.voice->start_offset = ch.offset_memory;
  } else {
    ch.voice->start_offset = s.loop_type == LOOP_NONE ? s.length : s.loop_start;
  }
}

// F00 ends the song, as ProTracker stops there.
void mod_speed_tempo(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx) {
  if (param == 0) {
    m.song_end_requested = true;
  } else {
    row_speed_tempo(ch, cell, param, m, ctx);
  }
}

void mod_fine_porta_up(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx) {
  ch.fine_up_memory = param & 15;
  row_fine_porta_up(ch, cell, param, m, ctx);
}

void mod_fine_porta_down(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx) {
  ch.fine_down_memory = param & 15;
  row_fine_porta_down(ch, cell, param, m, ctx);
}

void mod_fine_volslide_up(Channel& ch, const Cell&, uint8_t param, Module&, RowContext&) {
  add_saturating(ch.volume, param & 15);
}

void mod_fine_volslide_down(Channel& ch, const Cell&, uint8_t param, Module&, RowContext&) {
  add_saturating(ch.volume, -int64_t{param & 15});
}

// The fine-tune nibble as the sample header holds it: signed, in eighths of a semitone.
void mod_set_finetune(Channel&, const Cell&, uint8_t param, Module&, RowContext& ctx) {
  int nibble = param & 15;
  if (ctx.sample) ctx.sample->finetune = static_cast<int8_t>(16 * (nibble >= 8 ? nibble - 16 : nibble));
}

// In rows; settle_next_position makes them ticks once the row's speed is final.
void mod_pattern_delay(Channel&, const Cell&, uint8_t param, Module& m, RowContext&) {
  m.pattern_delay_rows = param & 15;
}

}  // namespace

const RowEffect mod_extended_row_effects[16] = {
    nullptr,                 // E0 filter: nothing to do
    mod_fine_porta_up,       // E1
    mod_fine_porta_down,     // E2
    nullptr,                 // E3 glissando control: not supported
    row_vibrato_control,     // E4
    mod_set_finetune,        // E5
    row_pattern_loop,        // E6
    row_tremolo_control,     // E7
    row_set_panning_coarse,  // E8
    nullptr,                 // E9 retrigger: later ticks only
    mod_fine_volslide_up,    // EA
    mod_fine_volslide_down,  // EB
    nullptr,                 // EC note cut: later ticks only
    row_note_delay,          // ED
    mod_pattern_delay,       // EE
    nullptr,                 // EF
};

// A MOD's effects are 0..F; the rest stays null.
const RowEffect mod_row_effects[ROW_EFFECT_COUNT] = {
    nullptr,                  // 0 arpeggio: later ticks only
    mod_porta,                // 1 portamento up
    mod_porta,                // 2 portamento down
    row_tone_porta,           // 3
    mod_vibrato,              // 4
    mod_tone_porta_volslide,  // 5
    mod_vibrato_volslide,     // 6
    row_tremolo,              // 7
    row_set_panning,          // 8
    mod_sample_offset,        // 9
    mod_volume_slide,         // A
    row_position_jump,        // B
    row_set_volume,           // C
    row_pattern_break,        // D
    row_extended,             // E
    mod_speed_tempo,          // F
};

}  // namespace xm
