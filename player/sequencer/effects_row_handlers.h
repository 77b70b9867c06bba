// The XM first-tick handlers by name, for the tables of the formats that
// play an effect the way XM does.
#pragma once

#include <cstdint>

#include "player/sequencer/effects.h"

namespace xm {

// Lets another format's table reuse XM's first-tick behaviour, either by naming a handler directly
// or by wrapping it. MOD's table takes row_tone_porta and row_set_volume as they are, while its
// own speed and fine portamento handlers do their special part first and then call the XM one. All
// share the RowEffect signature, so each can sit in a table, and they pass state on through the
// Channel, the Module and the RowContext. A change to a handler here can therefore alter MOD
// playback too.
void row_porta(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
// MOD's table uses this one unchanged, so 300 repeats the last speed there as well.
void row_tone_porta(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_vibrato(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_tone_porta_volslide(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_vibrato_volslide(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_tremolo(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_set_panning(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_sample_offset(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_volume_slide(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_position_jump(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_set_volume(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_pattern_break(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
// MOD's handler passes on only nonzero parameters, having taken zero as the end of the song.
void row_speed_tempo(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_set_global_volume(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_global_volslide(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_envelope_position(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_panning_slide(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_multi_retrigger(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_tremor(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_extra_fine_porta(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
// MOD's wrapper writes y into fine_up_memory before calling this, so for E10 the memory is already
// 0 and the period does not slide.
void row_fine_porta_up(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_fine_porta_down(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_vibrato_control(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_set_finetune(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_pattern_loop(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_tremolo_control(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_set_panning_coarse(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_fine_volslide_up(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_fine_volslide_down(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
// Needs row_period, row_volume and row_panning filled in before the row's note is applied;
// otherwise the new values would be heard before the delay is over.
void row_note_delay(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_pattern_delay(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
// Sits in both formats' tables, yet looks up the sub-effect through the song's own rules, so EA1
// reaches mod_fine_volslide_up in a MOD and row_fine_volslide_up in an XM. Null entries are
// skipped.
void row_extended(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);

}  // namespace xm
