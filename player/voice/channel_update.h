// Envelopes, fade-out, auto-vibrato, and the per-tick conversion of a
// Channel into its Voice's gains, step and note start.
#pragma once

#include "player/model/model.h"
#include "player/model/channel.h"

namespace xm {

enum class EnvelopeKind { VOLUME, PANNING };

// The 16.16 step per tick from one envelope point to the next; 0 when both
// share a tick.
int32_t envelope_slope(const EnvelopePoint& from, const EnvelopePoint& to);
void envelope_step(Channel& ch, const Instrument& in, EnvelopeKind which);
void fade_step(Channel& ch, const Instrument& in);
void channel_update(Module& m, Channel& ch, const Sample& s, const Instrument& in);
// Mutes or unmutes a channel at once: its voice's gains ramp to 0, or back
// to what its volume and panning give. Everything else of the channel,
// effects on the whole song included, goes on as before.
void channel_set_muted(Channel& ch, bool muted);

}  // namespace xm
