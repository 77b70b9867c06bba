// The individual effect handlers, gathered into tables by effect_tables.cc.
#pragma once

#include "player/sequencer/effects.h"

namespace xm {

// First tick, by effect number.
void row_porta(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
// Copies note_period into porta_target and drops the trigger, so the sounding note glides toward
// the new pitch instead of restarting; a zero parameter keeps porta_speed.
void row_tone_porta(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_vibrato(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_tone_porta_volslide(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_vibrato_volslide(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_tremolo(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_set_panning(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
// The parameter counts in steps of 256: 912 hex gives 18 * 256 = 4608. With no sample selected the
// region end is 0, so the offset test fails and the trigger is cancelled.
void row_sample_offset(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_volume_slide(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
// Setting jump_seen lets a pattern break handled later on the row choose the row while the order
// picked here stands. In the other sequence the jump overwrites both, and next_row goes back to 0.
void row_position_jump(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_set_volume(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_pattern_break(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_extended(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
// The parameter's size picks the meaning: 1F hex (31) still sets the speed, 20 hex (32) goes to
// set_bpm.
void row_speed_tempo(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_set_global_volume(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_global_volslide(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_envelope_position(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_panning_slide(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
// R03 therefore sets mode 0 as well as interval 3, which turns off an earlier volume change; R00
// keeps both values.
void row_multi_retrigger(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_tremor(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
// Moves the period by y itself, a quarter of the E1y and E2y step: X13 subtracts 3 where E13
// subtracts 12. Any other high nibble does nothing.
void row_extra_fine_porta(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);

// First tick, by x of Exy (the handlers read y from the low nibble of param).
void row_fine_porta_up(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_fine_porta_down(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_vibrato_control(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_set_finetune(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
// With E60 on row 8 and E62 on row 12, the first pass sets loop_count to 2 and jumps, the second
// lowers it to 1 and jumps, and the third reaches 0 and goes on, so the rows are heard three
// times. The count and start row belong to the channel.
void row_pattern_loop(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_tremolo_control(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_set_panning_coarse(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
// The shared memory is negative for up and is subtracted: EA3 stores -3 and adds 3 to the volume,
// and an EB0 after it raises by 3 again.
void row_fine_volslide_up(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
void row_fine_volslide_down(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
// Puts back the values saved in the RowContext and clears the update flags, including the trigger.
// The new pitch survives in note_period, from which delayed_note_start takes it.
void row_note_delay(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
// The result is in ticks: EE2 at speed 6 stores 12, and a speed change handled later on the row
// does not alter it.
void row_pattern_delay(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);

// Later ticks, by effect number.
void tick_arpeggio(Channel& ch, const Cell& cell, uint8_t x, uint8_t y, Module& m, RowContext& ctx);
void tick_porta_up(Channel& ch, const Cell& cell, uint8_t x, uint8_t y, Module& m, RowContext& ctx);
void tick_porta_down(Channel& ch, const Cell& cell, uint8_t x, uint8_t y, Module& m, RowContext& ctx);
// Relies on the first tick having set porta_target and porta_speed.
void tick_tone_porta(Channel& ch, const Cell& cell, uint8_t x, uint8_t y, Module& m, RowContext& ctx);
void tick_vibrato(Channel& ch, const Cell& cell, uint8_t x, uint8_t y, Module& m, RowContext& ctx);
void tick_tone_porta_volslide(Channel& ch, const Cell& cell, uint8_t x, uint8_t y, Module& m,
                              RowContext& ctx);
void tick_vibrato_volslide(Channel& ch, const Cell& cell, uint8_t x, uint8_t y, Module& m, RowContext& ctx);
void tick_tremolo(Channel& ch, const Cell& cell, uint8_t x, uint8_t y, Module& m, RowContext& ctx);
void tick_volume_slide(Channel& ch, const Cell& cell, uint8_t x, uint8_t y, Module& m, RowContext& ctx);
void tick_extended(Channel& ch, const Cell& cell, uint8_t x, uint8_t y, Module& m, RowContext& ctx);
void tick_global_volslide(Channel& ch, const Cell& cell, uint8_t x, uint8_t y, Module& m, RowContext& ctx);
void tick_panning_slide(Channel& ch, const Cell& cell, uint8_t x, uint8_t y, Module& m, RowContext& ctx);
// The interval and mode come from the channel, where the first tick stored them, so R00 goes on
// with the earlier ones. Interval 4 fires on ticks 4 and 8; interval 0 never fires.
void tick_multi_retrigger(Channel& ch, const Cell& cell, uint8_t x, uint8_t y, Module& m, RowContext& ctx);
void tick_tremor(Channel& ch, const Cell& cell, uint8_t x, uint8_t y, Module& m, RowContext& ctx);

// Later ticks, by x of Exy (x is the sub-effect, y its parameter).
void tick_retrigger(Channel& ch, const Cell& cell, uint8_t x, uint8_t y, Module& m, RowContext& ctx);
void tick_note_cut(Channel& ch, const Cell& cell, uint8_t x, uint8_t y, Module& m, RowContext& ctx);
void tick_note_delay(Channel& ch, const Cell& cell, uint8_t x, uint8_t y, Module& m, RowContext& ctx);

}  // namespace xm
