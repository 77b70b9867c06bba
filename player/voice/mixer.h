// The mixer: resamples every sounding voice with linear interpolation and
// adds it, through click-free gain ramps, into the block accumulator.
#pragma once

#include <cstdint>

#include "player/model/model.h"
#include "player/model/voice.h"
#include "xmplayer.h"

namespace xm {

constexpr uint32_t BLOCK_FRAMES = XMPLAYER_BLOCK_FRAMES;

// Left and right sums per frame. Exact (64-bit) so that no sum wraps.
struct MixAccumulator {
  int64_t frames[BLOCK_FRAMES][2];
};

// Adds all voices of the song into num_frames frames of acc, from first_frame.
void mix_voices(Module& m, MixAccumulator& acc, uint32_t first_frame, uint32_t num_frames);

// Moves every voice on by num_frames frames exactly as mix_voices would,
// without mixing: what a seek runs through unheard. Voices inside a loop
// move in one step, however many times they go round it; a silent voice
// that a hand-over has left behind, which nothing can bring back, stays.
void skip_voices(Module& m, uint32_t num_frames);

}  // namespace xm
