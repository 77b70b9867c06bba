// Taking a background voice, by the rule voice_pool.h gives.
#include "player/voice/voice_pool.h"

namespace xm {

namespace {

Voice* free_or_quietest_background_voice(Module& m) {
  Voice* first = m.voices + channel_voice_count(m);
  Voice* const end = m.voices + m.voice_count;
  Voice* quietest = nullptr;
  for (Voice* v = first; v != end; ++v) {
    if (!v->sample) return v;
    // Strictly less, so the lowest in the pool wins among equals: volumes 5, 3, 3 pick the second
    // voice.
    if (!quietest || v->final_volume < quietest->final_volume) quietest = v;
  }
  return quietest;
}

}  // namespace

Voice* send_to_background(Module& m, Channel& ch) {
  Voice* target = free_or_quietest_background_voice(m);
  if (!target) return nullptr;
  *target = *ch.voice;
  *ch.voice = Voice{};
  ch.voice->step_int = 1;
  // Read back from the copy, because the reset above has already overwritten the panning in the
  // channel's own voice.
  ch.voice->final_panning = target->final_panning;
  return target;
}

}  // namespace xm
