// The effect handlers: plain tables of functions indexed by effect number.
// First-tick handlers run from process_row, later-tick handlers from process_tick.
//
// Each format plays its songs with its own tables (FormatRules::effects):
// effect_tables(m) gives them.
//
// Where each effect is handled:
//   effects_row.cc            first tick of 1..X and E1..EE: the XM handlers and tables
//   effects_row_mod.cc        first tick where a MOD differs (no slide memory, F00, 9xx,
//                             EEx, the vibrato's first tick, E5x): MOD's tables
//   effects_tick.cc           later ticks of 0..T and E9, EC, ED; tick_effects
//   effects_volume_column.cc  the volume column, first and later ticks
//   effects_waves.cc          the vibrato, tremolo and tremor waves (4, 6, 7, T, volume column
//                             A and B) and their restart on a new note
//   effects_slides.cc         tone portamento (3, 5, volume column F) and volume slide (5, 6, A)
//   effects_note_events.cc    multi retrigger (R), the delayed note start (ED), the envelope
//                             position (L) and reset; effect_routines.h declares all three
#pragma once

#include <cstdint>

#include "player/model/model.h"
#include "player/model/channel.h"

namespace xm {

// What process_row keeps for the row and for the channel being processed.
struct RowContext {
  bool jump_seen;                // set by a position jump on this row
  const Instrument* instrument;  // the channel's instrument for this tick
  Sample* sample;                // the channel's selected sample for this tick
  int32_t row_period;            // period, volume and panning before the row
  int32_t row_volume;
  int32_t row_panning;
};

// First tick: the whole parameter byte.
using RowEffect = void (*)(Channel& ch, const Cell& cell, uint8_t param, Module& m, RowContext& ctx);
// Later ticks: x = param >> 4, y = param & 15.
using TickEffect = void (*)(Channel& ch, const Cell& cell, uint8_t x, uint8_t y, Module& m,
                            RowContext& ctx);

constexpr int ROW_EFFECT_COUNT = 34;   // effects 0..33 (0 and gaps are null)
constexpr int TICK_EFFECT_COUNT = 30;  // effects 0..29

struct EffectTables {
  const RowEffect* row;           // ROW_EFFECT_COUNT entries; null = nothing on the first tick
  const RowEffect* extended_row;  // E0..EF by x
  const TickEffect* tick;         // TICK_EFFECT_COUNT entries
};

extern const EffectTables EFFECT_TABLES[EFFECT_SET_COUNT];
inline const EffectTables& effect_tables(const Module& m) {
  return EFFECT_TABLES[static_cast<int>(m.rules->effects)];
}

// The XM tables, which MOD's borrow from.
extern const RowEffect xm_row_effects[ROW_EFFECT_COUNT];
extern const RowEffect xm_extended_row_effects[16];
extern const TickEffect tick_effects[TICK_EFFECT_COUNT];
extern const RowEffect mod_row_effects[ROW_EFFECT_COUNT];
extern const RowEffect mod_extended_row_effects[16];

void volume_column_row(Channel& ch, uint8_t volume_byte);
void volume_column_tick(const Module& m, Channel& ch, uint8_t volume_byte);

}  // namespace xm
