// Wave output core: the looping buffer, the byte position and the calls on the back end.
#include "platform/services/wave_out.h"

#include <cstring>

#include "platform/services/wave_out_backend.h"

namespace platform {

namespace {

const WaveOutBackend& backend() { return SDL_WAVE_OUT; }

// Leaves commit_count alone: its value is never used, only the memory ordering of its updates and
// loads.
void clear_record(WaveOut& out) {
  out.backend_device = 0;
  out.loop_buffer = nullptr;
  out.loop_byte_count = 0;
  out.read_offset = 0;
  out.playing = false;
  out.position_bytes.store(0, std::memory_order_relaxed);
}

}  // namespace

bool wave_out_open(WaveOut& out, const WaveFormat& format) {
  clear_record(out);
  if (format.format_tag != WAVE_FORMAT_PCM || format.bits_per_sample != 16) return false;
  if (format.channel_count == 0 || format.frames_per_second == 0) return false;
  // A 16-bit sample takes 2 bytes, so a stereo frame must be 4.
  if (format.block_align != format.channel_count * 2) return false;
  if (!backend().open(out, format)) {
    clear_record(out);
    return false;
  }
  return true;
}

bool wave_out_start_loop(WaveOut& out, const uint8_t* buffer, uint32_t byte_count) {
  if (out.backend_device == 0 || out.playing || buffer == nullptr) return false;
  // A length of 0 would keep run at 0 in wave_out_fill, whose loop would then never end.
  if (byte_count == 0 || byte_count % 4 != 0) return false;
  // wave_out_fill reads these fields under the same lock, so a fill sees either the stopped state
  // or the complete new loop.
  backend().lock(out);
  out.loop_buffer = buffer;
  out.loop_byte_count = byte_count;
  out.read_offset = 0;
  out.position_bytes.store(0, std::memory_order_relaxed);
  out.playing = true;
  backend().unlock(out);
  backend().set_paused(out, false);
  return true;
}

uint32_t wave_out_position(const WaveOut& out) {
  return out.position_bytes.load(std::memory_order_acquire);
}

void wave_out_commit(WaveOut& out) {
  out.commit_count.fetch_add(1, std::memory_order_release);
}

void wave_out_reset(WaveOut& out) {
  if (out.backend_device == 0) return;
  backend().set_paused(out, true);
  // Taking the lock waits out a fill in progress, which could otherwise advance the offset and
  // position after they are zeroed here.
  backend().lock(out);
  out.playing = false;
  out.read_offset = 0;
  out.position_bytes.store(0, std::memory_order_relaxed);
  backend().unlock(out);
}

void wave_out_close(WaveOut& out) {
  if (out.backend_device == 0) return;
  wave_out_reset(out);
  // Comes before clear_record, which wipes the handle the back end stored in the record.
  backend().close(out);
  clear_record(out);
}

void wave_out_fill(WaveOut& out, uint8_t* dest, uint32_t byte_count) {
  if (!out.playing) {
    std::memset(dest, 0, byte_count);
    return;
  }
  // Pairs with wave_out_commit: the blocks written before it are complete.
  (void)out.commit_count.load(std::memory_order_acquire);
  uint32_t left = byte_count;
  while (left > 0) {
    // Each pass copies up to the end of the loop at most. With a 4096-byte loop at offset 3072, a
    // request for 2048 bytes copies 1024, wraps to offset 0 and copies the other 1024. A request
    // longer than the loop goes round more than once.
    uint32_t run = out.loop_byte_count - out.read_offset;
    if (run > left) run = left;
    std::memcpy(dest, out.loop_buffer + out.read_offset, run);
    dest += run;
    left -= run;
    out.read_offset += run;
    if (out.read_offset == out.loop_byte_count) out.read_offset = 0;
  }
  // Added once for the whole request, after the copying, so a reader of the position never counts
  // bytes still to be copied.
  out.position_bytes.fetch_add(byte_count, std::memory_order_release);
}

}  // namespace platform
