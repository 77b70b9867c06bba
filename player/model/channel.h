// Playback state of one pattern channel, and the update flags that tell
// channel_update what to recompute on a tick.
#pragma once

#include <cstdint>

namespace xm {

struct Voice;

enum : uint8_t { UPD_PITCH = 1, UPD_VOLUME = 2, UPD_PANNING = 4, UPD_TRIGGER = 8 };

constexpr int32_t FADE_VOLUME_FULL = 65536;  // fade_volume of a note that has not begun to fade

struct Channel {
  uint8_t note_index;        // 0..95, note last read
  uint8_t update_flags;      // UPD_* for this tick
  uint8_t instrument_index;  // 0..127
  uint8_t muted;             // 1: plays on in silence (the player's mute, taken per block)
  Voice* voice;              // the voice of the pair the channel plays on
  int32_t period;
  int32_t volume;
  int32_t volume_delta;      // this tick only (tremolo, tremor)
  int32_t pitch_delta;       // this tick only (vibrato, arpeggio, auto-vibrato)
  int32_t panning;
  // Cleared together by an instrument reset and a delayed note's start:
  // from vol_env_tick to pan_env_done.
  int32_t vol_env_tick;
  int32_t vol_env_point;
  int32_t vol_env_slope;     // 16.16 per tick
  int32_t pan_env_tick;
  int32_t pan_env_point;
  int32_t pan_env_slope;     // 16.16 per tick
  int32_t autovib_sweep;
  int32_t autovib_pos;       // 0..255
  uint8_t released;
  uint8_t vol_env_done;
  uint8_t pan_env_done;
  int32_t vol_env_value16;   // 16.16
  int32_t vol_env_volume;    // 0..64
  int32_t fade_volume;       // 0..FADE_VOLUME_FULL
  int32_t pan_env_value16;   // 16.16
  int32_t pan_env_panning;   // 0..64, 32 = centre
  int32_t note_period;
  uint32_t offset_memory;    // frames (parameter * 256)
  int32_t porta_target;
  uint8_t loop_count;
  int32_t loop_row;
  uint8_t effective_note;
  uint8_t last_effect;
  uint8_t porta_memory;
  uint8_t xfine_down_memory;
  uint8_t xfine_up_memory;
  uint8_t volslide_memory;
  uint8_t panslide_memory;
  uint8_t retrig_mode;
  uint8_t retrig_interval;
  uint8_t porta_speed;
  // The vibrato and tremolo triples share one shape so one wave routine serves both.
  uint8_t vibrato_pos;
  uint8_t vibrato_speed;
  uint8_t vibrato_depth;
  uint8_t tremolo_pos;
  uint8_t tremolo_speed;
  uint8_t tremolo_depth;
  uint8_t tremor_count;
  uint8_t tremor_on;
  uint8_t tremor_off;
  uint8_t wave_control;      // low nibble vibrato control, high nibble tremolo control
  int8_t fine_volslide_memory;
  uint8_t fine_up_memory;
  uint8_t fine_down_memory;
  // The voice's step as last worked out, and what from: most ticks leave the
  // pitch as it was, and a seek runs millions of ticks. Valid once step_known.
  uint8_t step_known;
  uint8_t step_linear;
  int32_t step_period;
  int32_t step_pitch_delta;
  uint32_t step_rate;
  uint32_t step_int;
  uint32_t step_frac;
};

}  // namespace xm
