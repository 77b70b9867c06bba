// The null back end of the wave output: a thread of its own takes the loop at the pace a device would
// play it and hands what it took to whoever listens (tests), so the real-time player runs where no
// sound device is. On the web, which has no threads, a timer of the page takes it instead, between
// the owner's calls, and lets the owner refill (its listener) as the page's audio node does.
#include <atomic>
#include <new>

#ifdef __EMSCRIPTEN__
#include <emscripten/eventloop.h>
#endif

#include "platform/services/clock.h"
#include "platform/services/thread.h"
#include "platform/services/wave_out/null/null_wave_out.h"

namespace platform {

namespace {

constexpr uint32_t CHUNK_FRAMES = 256;  // per pull, as the SDL2 back end asks
constexpr uint32_t MAX_CHUNK_BYTES = 2048;

struct NullDevice {
#ifdef __EMSCRIPTEN__
  long timer;    // waits for the next chunk due
  uint64_t due;  // when the next chunk is
#else
  Thread pump;
  std::atomic<bool> stopping;
#endif
  std::atomic_flag lock;  // start, reset and the pump's pull; held for one copy at most
  uint32_t chunk_bytes;
  uint64_t chunk_ns;
  void (*heard)(void* argument, const uint8_t* bytes, uint32_t byte_count);
  void* heard_argument;
};
static_assert(sizeof(NullDevice) <= sizeof(WaveOut::backend_state));
static_assert(alignof(NullDevice) <= alignof(WaveOut));

// Written by tests before they open; each open copies them.
NullWaveOutSettings settings;

NullDevice& device_of(WaveOut& out) { return *std::launder(reinterpret_cast<NullDevice*>(out.backend_state)); }

void lock(NullDevice& d) {
  while (d.lock.test_and_set(std::memory_order_acquire)) {
  }
}

void unlock(NullDevice& d) { d.lock.clear(std::memory_order_release); }

// One chunk played: silence before the loop starts and after a reset.
void play_chunk(WaveOut& out, NullDevice& d, uint8_t* chunk) {
  lock(d);
  wave_out_fill(out, chunk, d.chunk_bytes);
  unlock(d);
  if (d.heard != nullptr) d.heard(d.heard_argument, chunk, d.chunk_bytes);
}

#ifdef __EMSCRIPTEN__

// Plays the chunks due by now, then waits for the next one. The listener may close the device.
void pump_due(void* argument) {
  WaveOut& out = *static_cast<WaveOut*>(argument);
  NullDevice& d = device_of(out);
  uint8_t chunk[MAX_CHUNK_BYTES];
  uint64_t now = monotonic_ns();
  while (d.due <= now) {
    play_chunk(out, d, chunk);
    d.due += d.chunk_ns;
    if (out.listener != nullptr) {
      out.listener(out.listener_argument);
      if (out.backend_device == 0) return;
    }
  }
  d.timer = emscripten_set_timeout(pump_due, static_cast<double>(d.due - now) / 1e6, &out);
}

bool start_pump(WaveOut& out, NullDevice& d) {
  d.due = monotonic_ns();
  d.timer = emscripten_set_timeout(pump_due, 0, &out);
  return true;
}

void stop_pump(NullDevice& d) { emscripten_clear_timeout(d.timer); }

#else

void pump(void* argument) {
  WaveOut& out = *static_cast<WaveOut*>(argument);
  NullDevice& d = device_of(out);
  uint8_t chunk[MAX_CHUNK_BYTES];
  uint64_t due = monotonic_ns();
  while (!d.stopping.load(std::memory_order_acquire)) {
    play_chunk(out, d, chunk);
    due += d.chunk_ns;
    sleep_until_ns(due);
  }
}

bool start_pump(WaveOut& out, NullDevice& d) { return thread_create(d.pump, pump, &out); }

void stop_pump(NullDevice& d) {
  d.stopping.store(true, std::memory_order_release);
  thread_join(d.pump);
}

#endif

bool null_open(WaveOut& out, const WaveFormat& format) {
  if (settings.refuse_open || format.block_align * CHUNK_FRAMES > MAX_CHUNK_BYTES) return false;
  NullDevice& d = *new (out.backend_state) NullDevice{};
  d.chunk_bytes = format.block_align * CHUNK_FRAMES;
  d.chunk_ns = settings.ms_per_chunk != 0 ? uint64_t{settings.ms_per_chunk} * 1000000u
                                          : uint64_t{CHUNK_FRAMES} * 1000000000u / format.frames_per_second;
  d.heard = settings.heard;
  d.heard_argument = settings.heard_argument;
  out.backend_device = reinterpret_cast<uintptr_t>(&d);
  if (!start_pump(out, d)) {
    d.~NullDevice();
    return false;
  }
  return true;
}

bool null_start_loop(WaveOut& out) {
  NullDevice& d = device_of(out);
  lock(d);
  out.read_offset = 0;
  out.position_bytes.store(0, std::memory_order_relaxed);
  out.playing = true;
  unlock(d);
  return true;
}

uint32_t null_position(const WaveOut& out) { return out.position_bytes.load(std::memory_order_acquire); }

void null_reset(WaveOut& out) {
  NullDevice& d = device_of(out);
  lock(d);
  out.playing = false;
  out.read_offset = 0;
  out.position_bytes.store(0, std::memory_order_relaxed);
  unlock(d);
}

void null_close(WaveOut& out) {
  NullDevice& d = device_of(out);
  stop_pump(d);
  d.~NullDevice();
}

constexpr WaveOutBackend NULL_WAVE_OUT = {
    .name = "null",
    .open = null_open,
    .start_loop = null_start_loop,
    .position = null_position,
    .reset = null_reset,
    .close = null_close,
};

}  // namespace

const WaveOutBackend& null_wave_out() { return NULL_WAVE_OUT; }

void set_null_wave_out(const NullWaveOutSettings& s) { settings = s; }

}  // namespace platform
