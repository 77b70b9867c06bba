// The monotonic clock, the same call on every platform (glibc's, MinGW's and emscripten's C
// libraries). Sleeping on it is the thread back end's.
#include "platform/services/clock.h"

#include <ctime>

namespace platform {

uint64_t monotonic_ns() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace platform
