// The frame limiter's schedule.
#include "platform/display/frame_limiter.h"

namespace platform {

// Gives each frame its slot: at rate 61, frame 1 is due 16393442 ns after the start, the fraction
// dropped.
uint64_t FrameLimiter::present_time(uint64_t now_ns) {
  constexpr uint64_t NS_PER_SECOND = 1000000000;
  if (started_) {
    ++frame_;
    uint64_t due = start_ns_ + frame_ * NS_PER_SECOND / rate_;
    if (now_ns <= due) return due;
  }
  started_ = true;
  start_ns_ = now_ns;
  frame_ = 0;
  return now_ns;
}

}  // namespace platform
