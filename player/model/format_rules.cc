// The rules of each format the loaders know.
#include "player/model/format_rules.h"

namespace xm {

const FormatRules XM_RULES = {
    .amiga_clock = 14317456,  // 8363 × 1712
    .fixed_channel_panning = false,
    .fixed_panning_left = 0,
    .fixed_panning_right = 0,
    .delay_at_row_end_speed = false,
    .speed_zero_ends_song = false,
    .offset_past_end_starts_note = false,
};

// The established players place MOD channels at a quarter from either side
// (3:1 between the sides) by default: apart, without the harshness of hard
// left and right on headphones.
const FormatRules MOD_RULES = {
    .amiga_clock = 14187578,  // 2 × 7,093,789.2 Hz
    .fixed_channel_panning = true,
    .fixed_panning_left = 64,
    .fixed_panning_right = 191,
    .delay_at_row_end_speed = true,
    .speed_zero_ends_song = true,
    .offset_past_end_starts_note = true,
};

}  // namespace xm
