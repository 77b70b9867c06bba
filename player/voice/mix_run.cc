// The portable run loop, and the choice of the fastest one for this processor.
#include "player/voice/mix_run.h"

#include "player/voice/mix_run_scalar.h"

namespace xm {

template <typename Sum>
void mix_run_scalar(const MixRun& run, Sum (*dst)[2], uint32_t frames) {
  // A ramp on one side alone takes the ramping loop too; the other side's zero increment leaves
  // its gain as it is.
  if (run.inc_left != 0 || run.inc_right != 0) {
    mix_frames_scalar<true>(run, dst, frames);
  } else {
    mix_frames_scalar<false>(run, dst, frames);
  }
}

template <typename Sum>
MixRunInto<Sum> mix_run_best() {
  // Chosen on the first call for each Sum type, then kept, so later calls skip the processor
  // checks.
  static const MixRunInto<Sum> best = [] {
    if (MixRunInto<Sum> avx512 = mix_run_avx512_if_supported<Sum>()) return avx512;
    MixRunInto<Sum> avx2 = mix_run_avx2_if_supported<Sum>();
    return avx2 ? avx2 : &mix_run_scalar<Sum>;
  }();
  return best;
}

// The header only declares these templates, so a Sum type not instantiated here would fail to
// link.
template void mix_run_scalar(const MixRun&, int32_t (*)[2], uint32_t);
template void mix_run_scalar(const MixRun&, int64_t (*)[2], uint32_t);
template MixRunInto<int32_t> mix_run_best();
template MixRunInto<int64_t> mix_run_best();

}  // namespace xm
