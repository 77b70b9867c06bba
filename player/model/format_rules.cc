// The rules of each format the loaders know.
#include "player/model/format_rules.h"

namespace xm {

namespace {

// 127 × sin(π i / 32), and 255 × sin(π i / 32) as the Amiga trackers kept it.
const uint8_t SINE_127[32] = {0,   12,  25,  37,  49,  60,  71,  81,  90,  98,  106,
                              112, 117, 122, 125, 126, 127, 126, 125, 122, 117, 112,
                              106, 98,  90,  81,  71,  60,  49,  37,  25,  12};
const uint8_t SINE_255[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                              224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                              212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

}  // namespace

const FormatRules XM_RULES = {
    .amiga_clock = 14317456,  // 8363 × 1712
    .amiga_notes = AmigaNotes::FORMULA,
    .fixed_channel_panning = false,
    .fixed_panning_left = 0,
    .fixed_panning_right = 0,
    .effects = EffectSet::XM,
    .waves = {.sine = SINE_127, .peak = 127, .vibrato_shift = 6, .vibrato_scale = 1, .tremolo_shift = 5,
              .round_toward_zero = false},
    .background_voices = 0,
};

// The established players place MOD channels at a quarter from either side
// (3:1 between the sides) by default: apart, without the harshness of hard
// left and right on headphones.
const FormatRules MOD_RULES = {
    .amiga_clock = 14187578,  // 2 × 7,093,789.2 Hz
    .amiga_notes = AmigaNotes::PROTRACKER,
    .fixed_channel_panning = true,
    .fixed_panning_left = 64,
    .fixed_panning_right = 191,
    .effects = EffectSet::MOD,
    // Vibrato in the Amiga's own periods, four engine periods each.
    .waves = {.sine = SINE_255, .peak = 255, .vibrato_shift = 7, .vibrato_scale = 4, .tremolo_shift = 6,
              .round_toward_zero = true},
    .background_voices = 0,
};

}  // namespace xm
