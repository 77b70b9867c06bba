// The effect tables: handler functions indexed by effect number (null = nothing).
#include "player/sequencer/effects_handlers.h"

namespace xm {

const RowEffect row_effects[ROW_EFFECT_COUNT] = {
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

const RowEffect extended_row_effects[16] = {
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

const TickEffect tick_effects[TICK_EFFECT_COUNT] = {
    tick_arpeggio,             // 0
    tick_porta_up,             // 1
    tick_porta_down,           // 2
    tick_tone_porta,           // 3
    tick_vibrato,              // 4
    tick_tone_porta_volslide,  // 5
    tick_vibrato_volslide,     // 6
    tick_tremolo,              // 7
    nullptr,                   // 8
    nullptr,                   // 9
    tick_volume_slide,         // A
    nullptr,                   // B
    nullptr,                   // C
    nullptr,                   // D
    tick_extended,             // E
    nullptr,                   // F
    nullptr,                   // G
    tick_global_volslide,      // H
    nullptr,                   // I
    nullptr,                   // J
    nullptr,                   // K
    nullptr,                   // L
    nullptr,                   // M
    nullptr,                   // N
    nullptr,                   // O
    tick_panning_slide,        // P
    nullptr,                   // Q
    tick_multi_retrigger,      // R
    nullptr,                   // S
    tick_tremor,               // T
};

const TickEffect extended_tick_effects[16] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    tick_retrigger,   // E9
    nullptr, nullptr,
    tick_note_cut,    // EC
    tick_note_delay,  // ED
    nullptr, nullptr,
};

}  // namespace xm
