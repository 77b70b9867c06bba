// The portable run loop, and the choice of the fastest one for this processor.
#include "player/voice/mix_run.h"

#include "player/voice/mix_run_scalar.h"

namespace xm {

void mix_run_scalar(const MixRun& run, int64_t (*dst)[2], uint32_t frames) {
  if (run.inc_left != 0 || run.inc_right != 0) {
    mix_frames_scalar<true>(run, dst, frames);
  } else {
    mix_frames_scalar<false>(run, dst, frames);
  }
}

MixRunFn mix_run_best() {
  static const MixRunFn best = [] {
    if (MixRunFn avx512 = mix_run_avx512_if_supported()) return avx512;
    MixRunFn avx2 = mix_run_avx2_if_supported();
    return avx2 ? avx2 : &mix_run_scalar;
  }();
  return best;
}

}  // namespace xm
