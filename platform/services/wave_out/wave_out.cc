// Wave output core: argument checks, the record's life and the calls on the build's back end.
#include "platform/services/wave_out.h"
#include "platform/services/wave_out/loop_span.h"

#include "platform/services/wave_out/backend.h"

namespace platform {

namespace {

std::atomic<const WaveOutBackend*> chosen_backend{nullptr};

void clear_record(WaveOut& out) {
  out.backend = nullptr;
  out.backend_device = 0;
  out.loop_buffer = nullptr;
  out.loop_byte_count = 0;
  out.read_offset = 0;
  out.playing = false;
  out.position_bytes.store(0, std::memory_order_relaxed);
  out.writing_span.store(0, std::memory_order_relaxed);
  out.reading_span.store(0, std::memory_order_relaxed);
  out.listener = nullptr;
  out.listener_argument = nullptr;
}

}  // namespace

void select_wave_out_backend(const WaveOutBackend& backend) {
  chosen_backend.store(&backend, std::memory_order_release);
}

bool wave_out_open(WaveOut& out, const WaveFormat& format) {
  clear_record(out);
  if (format.format_tag != WAVE_FORMAT_PCM || format.bits_per_sample != 16) return false;
  if (format.channel_count == 0 || format.frames_per_second == 0) return false;
  if (format.block_align != format.channel_count * 2) return false;
  const WaveOutBackend* chosen = chosen_backend.load(std::memory_order_acquire);
  out.backend = chosen != nullptr ? chosen : &default_wave_out_backend();
  if (!out.backend->open(out, format)) {
    clear_record(out);
    return false;
  }
  return true;
}

bool wave_out_start_loop(WaveOut& out, const uint8_t* buffer, uint32_t byte_count) {
  if (out.backend_device == 0 || out.playing || buffer == nullptr) return false;
  if (byte_count == 0 || byte_count % 4 != 0) return false;
  out.loop_buffer = buffer;
  out.loop_byte_count = byte_count;
  return out.backend->start_loop(out);
}

uint32_t wave_out_position(const WaveOut& out) {
  if (out.backend_device == 0) return 0;
  return out.backend->position(out);
}

void wave_out_begin_write(WaveOut& out, uint32_t offset, uint32_t byte_count) {
  const uint64_t span = loop_span(offset, offset + byte_count);
  // Sequentially consistent on both sides (see wave_out_fill): of a write and a copy that overlap,
  // at least one sees the other's announcement, so the two never touch the same bytes at once.
  out.writing_span.store(span, std::memory_order_seq_cst);
  while (spans_overlap(out.reading_span.load(std::memory_order_seq_cst), span)) {
    // A copy of at most one device callback's bytes.
  }
}

void wave_out_commit(WaveOut& out) {
  out.writing_span.store(0, std::memory_order_release);
  out.commit_count.fetch_add(1, std::memory_order_release);
}

void wave_out_set_listener(WaveOut& out, void (*listener)(void* argument), void* argument) {
  out.listener = listener;
  out.listener_argument = argument;
}

void wave_out_reset(WaveOut& out) {
  if (out.backend_device == 0) return;
  out.backend->reset(out);
}

void wave_out_close(WaveOut& out) {
  if (out.backend_device == 0) return;
  wave_out_reset(out);
  out.backend->close(out);
  clear_record(out);
}

}  // namespace platform
