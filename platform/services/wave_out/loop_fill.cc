// The device side of a pulling back end: copying the loop out to the device and counting the bytes.
#include <cstring>

#include "platform/services/wave_out.h"

namespace platform {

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
    std::memcpy(dest, out.loop_buffer + out.read_offset, run);
    dest += run;
    left -= run;
    out.read_offset += run;
    if (out.read_offset == out.loop_byte_count) out.read_offset = 0;
  }
  out.position_bytes.fetch_add(byte_count, std::memory_order_release);
}

}  // namespace platform
