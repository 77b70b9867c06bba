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

// Adds `frames` frames of the run into dst[0..frames-1] (left, right): exact
// 64-bit sums, or 32-bit ones where the caller has made sure no sum leaves 32
// bits (every sum then holds the same value).
template <typename Sum>
using MixRunInto = void (*)(const MixRun& run, Sum (*dst)[2], uint32_t frames);
using MixRunFn = MixRunInto<int64_t>;

template <typename Sum>
void mix_run_scalar(const MixRun& run, Sum (*dst)[2], uint32_t frames);
// Null where the processor or the build lacks AVX2.
template <typename Sum = int64_t>
MixRunInto<Sum> mix_run_avx2_if_supported();
// Null where the processor or the build lacks AVX-512 (F, BW, DQ and VBMI).
template <typename Sum = int64_t>
MixRunInto<Sum> mix_run_avx512_if_supported();
// The fastest version this processor runs.
template <typename Sum = int64_t>
MixRunInto<Sum> mix_run_best();

}  // namespace xm
