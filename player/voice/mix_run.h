// The mixer's inner loop: one run of frames of one voice, with no loop
// boundary and no change of ramp inside it. A scalar version and, where the
// processor has them, AVX2 and AVX-512 versions that give the same sums bit
// for bit.
#pragma once

#include <cstdint>

namespace xm {

struct MixRun {
  const int16_t* data;  // sample data; every frame read lies within data + guard values
  uint64_t readable;    // values readable from data on: the loops may read ahead, never past this
  uint64_t position;    // 32.32 position of the run's first frame
  uint64_t advance;     // the step, or its negation (mod 2^64) when moving backward
  // Gains of the first frame, whole gain units * 128. Every gain of the run
  // stays within +-2^16 (targets are 0..127), which keeps each frame's
  // contribution within 32 bits, as the vector loop relies on.
  int32_t gain_left;
  int32_t gain_right;
  int32_t inc_left;     // gain change per frame: nonzero only while ramping
  int32_t inc_right;
};

// Adds `frames` frames of the run into dst[0..frames-1] (left, right).
using MixRunFn = void (*)(const MixRun& run, int64_t (*dst)[2], uint32_t frames);

void mix_run_scalar(const MixRun& run, int64_t (*dst)[2], uint32_t frames);
// Null where the processor or the build lacks AVX2.
MixRunFn mix_run_avx2_if_supported();
// Null where the processor or the build lacks AVX-512 (F, BW, DQ and VBMI).
MixRunFn mix_run_avx512_if_supported();
// The fastest version this processor runs.
MixRunFn mix_run_best();

}  // namespace xm
