// Envelopes, fade-out, auto-vibrato, and the per-tick conversion of a
// Channel into its Voice's gains, step and note start.
#pragma once

#include "player/model/model.h"
#include "player/sequencer/channel.h"

namespace xm {

enum class EnvelopeKind { VOLUME, PANNING };

void envelope_step(Channel& ch, const Instrument& in, EnvelopeKind which);
void fade_step(Channel& ch, const Instrument& in);
void channel_update(Module& m, Channel& ch, const Sample& s, const Instrument& in);

}  // namespace xm
