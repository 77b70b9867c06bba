// The monotonic clock and sleeping until a time on it, in a browser: sleeping hands the page back to
// the browser (the programs are built with Asyncify), which would otherwise stand still meanwhile.
#include <emscripten.h>

#include <ctime>

#include "platform/display/frame_limiter.h"

namespace platform {

uint64_t monotonic_ns() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

void sleep_until_ns(uint64_t deadline_ns) {
  const uint64_t now = monotonic_ns();
  if (deadline_ns <= now) return;
  emscripten_sleep(static_cast<unsigned>((deadline_ns - now + 999999u) / 1000000u));
}

}  // namespace platform
