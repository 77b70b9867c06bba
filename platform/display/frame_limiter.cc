// The frame limiter's schedule and the monotonic clock it sleeps on.
#include "platform/display/frame_limiter.h"

#include <cerrno>
#include <ctime>

namespace platform {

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

uint64_t monotonic_ns() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

void sleep_until_ns(uint64_t deadline_ns) {
  timespec until;
  until.tv_sec = static_cast<time_t>(deadline_ns / 1000000000u);
  until.tv_nsec = static_cast<long>(deadline_ns % 1000000000u);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace platform
