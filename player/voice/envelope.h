// Volume and panning envelopes, and the fade-out after a key-off: stepped
// once a tick by the sequencer, read by channel_update.
#pragma once

#include <cstdint>

#include "player/model/channel.h"
#include "player/model/model.h"

namespace xm {

enum class EnvelopeKind { VOLUME, PANNING };

// The 16.16 step per tick from one envelope point to the next; 0 when both
// share a tick.
int32_t envelope_slope(const EnvelopePoint& from, const EnvelopePoint& to);
void envelope_step(Channel& ch, const Instrument& in, EnvelopeKind which);
void fade_step(Channel& ch, const Instrument& in);

}  // namespace xm
