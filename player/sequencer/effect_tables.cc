// Each format's effect tables, by FormatRules::effects.
#include "player/sequencer/effects.h"

namespace xm {

const EffectTables EFFECT_TABLES[EFFECT_SET_COUNT] = {
    {xm_row_effects, xm_extended_row_effects, tick_effects},   // EffectSet::XM
    {mod_row_effects, mod_extended_row_effects, tick_effects},  // EffectSet::MOD
};

}  // namespace xm
