// The per-tick conversion of a Channel into its Voice's gains, step and
// note start (the auto-vibrato's step included).
#pragma once

#include "player/model/model.h"
#include "player/model/channel.h"

namespace xm {

void channel_update(Module& m, Channel& ch, const Sample& s, const Instrument& in);
// Mutes or unmutes a channel at once: its voice's gains ramp to 0, or back
// to what its volume and panning give. Everything else of the channel,
// effects on the whole song included, goes on as before.
void channel_set_muted(Channel& ch, bool muted);

}  // namespace xm
