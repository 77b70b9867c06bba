// The effect handlers: plain tables of functions indexed by effect number.
// First-tick handlers run from process_row, later-tick handlers from process_tick.
#pragma once

#include <cstdint>

#include "player/model/model.h"
#include "player/sequencer/channel.h"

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

extern const RowEffect row_effects[ROW_EFFECT_COUNT];
extern const RowEffect extended_row_effects[16];  // E0..EF by x; null = nothing
extern const TickEffect tick_effects[TICK_EFFECT_COUNT];
extern const TickEffect extended_tick_effects[16];  // E9, EC, ED on later ticks, by x

void volume_column_row(Channel& ch, const Cell& cell, uint8_t volume_byte, Module& m, RowContext& ctx);
void volume_column_tick(Channel& ch, const Cell& cell, uint8_t volume_byte, Module& m, RowContext& ctx);

}  // namespace xm
