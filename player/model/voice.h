// The mixer's per-voice state: two voices per channel, so that a note that
// starts while the old one still sounds can fade the old one out.
#pragma once

#include <cstdint>

namespace xm {

struct Sample;

constexpr int RAMP_FRAMES = 128;  // every gain change is spread over this many frames

struct Voice {
  // Copied whole to the partner voice by a note hand-over: final_volume .. inc_left.
  int32_t final_volume;   // V, 0..127
  int32_t final_panning;  // 0 left .. 255 right
  uint32_t start_offset;  // frame where the next triggered note starts
  int32_t target_right;   // V * final_panning / 255
  int32_t target_left;    // V * (255 - final_panning) / 255
  uint32_t position;      // whole frames of the 32.32 position
  uint32_t step_frac;     // 2^-32 units of the 32.32 step
  uint32_t step_int;      // whole frames of the step
  uint32_t last_targets;  // target_left * 65536 + target_right when the ramp was set up
  int32_t inc_right;      // gain change per frame during a ramp
  int32_t inc_left;
  // Not copied by the hand-over.
  const Sample* sample;   // null = idle
  uint32_t position_frac; // 2^-32 units of the 32.32 position
  int32_t gain_right;     // gain * 128
  int32_t gain_left;      // gain * 128
  uint16_t ramp_frames;   // 0..128 frames left in the ramp
  uint8_t backward;       // ping-pong direction
};

}  // namespace xm
