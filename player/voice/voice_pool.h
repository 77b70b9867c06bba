// The song's voices, a pool sized at load: first a pair per channel (the
// note the channel plays, and the note it handed over fading out), then the
// background voices of notes that go on sounding after their channel has
// started another (FormatRules::background_voices of them; XM and MOD keep
// none).
//
// When every background voice sounds, a new one takes the place of the one
// heard least: the smallest final volume, and among equals the one that
// has sounded longest (the lowest in the pool, as voices are taken in order).
#pragma once

#include <cstdint>

#include "player/model/channel.h"
#include "player/model/model.h"
#include "player/model/voice.h"

namespace xm {

inline uint32_t channel_voice_count(const Module& m) { return 2 * m.channel_count; }

// The other voice of v's channel pair.
inline Voice& partner_voice(Module& m, Voice& v) {
  return m.voices[static_cast<size_t>(&v - m.voices) ^ 1];
}

// A voice of a channel pair that its channel no longer plays on: heard only
// while it fades out.
inline bool is_handed_away(const Module& m, const Voice* v) {
  size_t k = static_cast<size_t>(v - m.voices);
  return k < channel_voice_count(m) && m.channels[k / 2].voice != v;
}

// Moves the sound of ch's current voice, whole, into a background voice and
// leaves ch's voice idle for the next note. Returns the background voice,
// or null when the format keeps none (the channel's voice is untouched).
Voice* send_to_background(Module& m, Channel& ch);

}  // namespace xm
