// A run of the looping buffer's bytes, [first, end), packed into one word so that it can be announced
// atomically by the writer and by a pulling device (0: no run).
#pragma once
#include <cstdint>

namespace platform {

constexpr uint64_t loop_span(uint32_t first, uint32_t end) { return uint64_t{first} << 32 | end; }
constexpr uint32_t span_first(uint64_t span) { return static_cast<uint32_t>(span >> 32); }
constexpr uint32_t span_end(uint64_t span) { return static_cast<uint32_t>(span); }

constexpr bool spans_overlap(uint64_t a, uint64_t b) {
  return a != 0 && b != 0 && span_first(a) < span_end(b) && span_first(b) < span_end(a);
}

}  // namespace platform
