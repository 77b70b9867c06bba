// Controls of the null wave output, which plays at a device's pace without a device: tests steer it
// and hear what it played.
#pragma once

#include "platform/services/wave_out/backend.h"

namespace platform {

// What the null device does with what it plays, for tests: heard(argument, bytes, count) is called
// on its thread (on the web, on the program's one thread between the owner's calls) with each 256
// frames it plays from its open to its close, silence while no loop plays, as a sound card would;
// ms_per_chunk, when not 0, slows it to that many milliseconds per 256 frames; refuse_open makes it
// a missing device. Taken by each wave_out_open that opens the null device.
struct NullWaveOutSettings {
  void (*heard)(void* argument, const uint8_t* bytes, uint32_t byte_count) = nullptr;
  void* heard_argument = nullptr;
  uint32_t ms_per_chunk = 0;
  bool refuse_open = false;
};
void set_null_wave_out(const NullWaveOutSettings& settings);

}  // namespace platform
