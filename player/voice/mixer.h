// The mixer: resamples every sounding voice with linear interpolation and
// adds it, through click-free gain ramps, into the block accumulator.
#pragma once

#include <cstdint>

#include "player/model/model.h"
#include "player/model/voice.h"
#include "xmplayer.h"

namespace xm {

constexpr uint32_t BLOCK_FRAMES = XMPLAYER_BLOCK_FRAMES;

// Left and right sums per frame, exact. A block starts with 32-bit sums
// (`narrow`), half the memory to add into, and moves to 64-bit ones
// (`frames`) at the first stretch of frames whose voices could take a sum
// beyond 32 bits; `wide` says which holds the block.
struct MixAccumulator {
  int64_t frames[BLOCK_FRAMES][2];
  int32_t narrow[BLOCK_FRAMES][2];
  bool wide;
};

// Every sum zero, narrow.
void clear_accumulator(MixAccumulator& acc);

// Adds all voices of the song into num_frames frames of acc, from first_frame.
void mix_voices(Module& m, MixAccumulator& acc, uint32_t first_frame, uint32_t num_frames);

// Moves every voice on by num_frames frames exactly as mix_voices would,
// without mixing: what a seek runs through unheard. Voices inside a loop
// move in one step, however many times they go round it; a silent voice
// that a hand-over has left behind, which nothing can bring back, stays.
void skip_voices(Module& m, uint32_t num_frames);

}  // namespace xm
