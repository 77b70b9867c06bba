// The monotonic clock, and sleeping until a time on it.
#pragma once

#include <cstdint>

namespace platform {

// Nanoseconds of a clock that never goes back; its zero is arbitrary.
uint64_t monotonic_ns();

// Returns once monotonic_ns() has reached deadline_ns (at once when it has). In a browser the page
// runs on meanwhile.
void sleep_until_ns(uint64_t deadline_ns);

}  // namespace platform
