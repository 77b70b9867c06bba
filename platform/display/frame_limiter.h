// Paces presented frames to at most a given rate without drift and without busy waiting.
#pragma once

#include <cstdint>

namespace platform {

// Frame k is due at start + k * 1 s / rate, so lateness in waking never accumulates. A frame that
// arrives after its slot is shown at once and starts a new schedule, so that two frames are never
// closer than one period and no burst follows a stall.
class FrameLimiter {
 public:
  explicit FrameLimiter(uint32_t frames_per_second) : rate_(frames_per_second) {}
  // The monotonic time (ns) at which the frame arriving at now_ns may be shown.
  uint64_t present_time(uint64_t now_ns);
  void reset() { started_ = false; }
  void set_rate(uint32_t frames_per_second) {
    rate_ = frames_per_second;
    started_ = false;
  }

 private:
  uint32_t rate_;
  bool started_ = false;
  uint64_t start_ns_ = 0;
  uint64_t frame_ = 0;
};

}  // namespace platform
