// The device side of a pulling back end: copying the loop out to the device and counting the bytes.
#include <algorithm>
#include <cstring>

#include "platform/services/wave_out.h"
#include "platform/services/wave_out/loop_span.h"

namespace platform {

namespace {

// Copies loop bytes [first, first + count) to dest, silence for those the writer is storing into now.
void copy_unless_rewritten(WaveOut& out, uint8_t* dest, uint32_t first, uint32_t count) {
  const uint32_t end = first + count;
  out.reading_span.store(loop_span(first, end), std::memory_order_seq_cst);
  const uint64_t writing = out.writing_span.load(std::memory_order_seq_cst);
  uint32_t hole_first = end;
  uint32_t hole_end = end;
  if (spans_overlap(writing, loop_span(first, end))) {
    hole_first = std::max(first, span_first(writing));
    hole_end = std::min(end, span_end(writing));
  }
  std::memcpy(dest, out.loop_buffer + first, hole_first - first);
  std::memset(dest + (hole_first - first), 0, hole_end - hole_first);
  std::memcpy(dest + (hole_end - first), out.loop_buffer + hole_end, end - hole_end);
  out.reading_span.store(0, std::memory_order_release);
}

}  // namespace

void wave_out_fill(WaveOut& out, uint8_t* dest, uint32_t byte_count) {
  if (!out.playing) {
    std::memset(dest, 0, byte_count);
    return;
  }
  // Pairs with wave_out_commit: the blocks written before it are complete.
  (void)out.commit_count.load(std::memory_order_acquire);
  uint32_t left = byte_count;
  while (left > 0) {
    uint32_t run = out.loop_byte_count - out.read_offset;
    if (run > left) run = left;
    copy_unless_rewritten(out, dest, out.read_offset, run);
    dest += run;
    left -= run;
    out.read_offset += run;
    if (out.read_offset == out.loop_byte_count) out.read_offset = 0;
  }
  out.position_bytes.fetch_add(byte_count, std::memory_order_release);
}

}  // namespace platform
