// The effect tables. Handlers are filled in as the effects are built.
#include "player/sequencer/effects.h"

namespace xm {

const RowEffect row_effects[ROW_EFFECT_COUNT] = {};
const RowEffect extended_row_effects[16] = {};
const TickEffect tick_effects[TICK_EFFECT_COUNT] = {};

void volume_column_row(Channel&, const Cell&, uint8_t, Module&, RowContext&) {}
void volume_column_tick(Channel&, const Cell&, uint8_t, Module&, RowContext&) {}

}  // namespace xm
