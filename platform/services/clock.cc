// The monotonic clock, the same calls on every platform (glibc's, MinGW's and emscripten's C
// libraries), and sleeping on it where the C library's sleep serves (not in a browser).
#include "platform/services/clock.h"

#include <cerrno>
#include <ctime>

#include "platform/services/system_backends.h"

namespace platform {

uint64_t monotonic_ns() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

void c_library_sleep_until_ns(uint64_t deadline_ns) {
  timespec until;
  until.tv_sec = static_cast<time_t>(deadline_ns / 1000000000u);
  until.tv_nsec = static_cast<long>(deadline_ns % 1000000000u);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace platform
