// The synthesised instruments of the demo's music.
#pragma once

#include <vector>

#include "tools/module_writers/xm_writer.h"

namespace music {

// Instrument numbers as the score uses them.
enum InstrumentNumber {
  SILENCE = 1,  // one empty sample
  BASS = 2,     // plucked bass, ping-pong loop
  BELL = 3,     // music-box bell, ping-pong loop, decaying envelope
  DRUMS = 5,    // snare, sleigh bells, hi-hat and shaker regions, forward loop
  SINE = 6,     // kick drum and slide whistle, forward loop
  LEAD = 7,     // reed lead, ping-pong loop, sustained envelope, auto-vibrato
  INSTRUMENT_COUNT = 32,
};

// Frames at which the drum regions start, for the sample-offset effect
// (units of 256 frames): snare 0, sleigh bells 0x08, hi-hat 0x10, shaker 0x18.
constexpr int DRUM_REGION_FRAMES = 2048;

// All 32 instruments, numbers 1..32 at indices 0..31.
std::vector<xmw::Instrument> make_instruments();

}  // namespace music
