// The instrument auto-vibrato: its waveforms and its per-tick pitch offset.
#pragma once

#include <cstdint>

#include "player/model/model.h"
#include "player/model/channel.h"

namespace xm {

// round(64 * sin(i * pi / 128)) for i = 0..64: the first quarter of the sine.
extern const uint8_t quarter_sine[65];

// Waveform value -64..64 at position 0..255: 0 sine, 1 square, 2 ramp down,
// 3 and above ramp up.
int32_t auto_vibrato_wave(uint8_t type, uint8_t pos);

// One tick: adds the instrument's vibrato to pitch_delta and advances the
// sweep and the position.
void auto_vibrato_step(Channel& ch, const Instrument& in);

}  // namespace xm
