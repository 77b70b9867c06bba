// Web Audio back end of the wave output: the page's audio node pulls the loop one block at a time.
//
// The browser gives a page no threads it may share memory with (not without special server headers),
// so the device works the other way round from SDL's: the page takes blocks of the loop with
// xmas_wave_out_pull (a few ahead of the one playing, so that a busy main thread does not starve the
// node), and each time the node has played one it calls xmas_wave_out_played on the main thread, which
// moves the position and lets the owner's listener refill what was played.
//
// The position counts what the node has played, not what was pulled: the read-outs of the block under
// it then describe what is heard, and a song is over once its last block has sounded.
#include <emscripten.h>

#include "platform/services/wave_out/backend.h"

namespace platform {

namespace {

constexpr uint32_t PULL_FRAMES = 1024;
constexpr uint32_t MAX_FRAME_BYTES = 4;  // 16-bit stereo

WaveOut* device_record = nullptr;  // the one open device
uint32_t pull_byte_count = 0;
uint8_t pulled[PULL_FRAMES * MAX_FRAME_BYTES];
// Bytes the node has played since the loop started; main thread only, like every call here.
uint32_t played_bytes = 0;

// clang-format off
EM_JS(int, js_wave_out_open, (int frames_per_second, int channel_count, int pull_bytes), {
  return XmasWaveOut.open(frames_per_second, channel_count, pull_bytes) ? 1 : 0;
});
EM_JS(void, js_wave_out_set_paused, (int paused), { XmasWaveOut.setPaused(paused != 0); });
EM_JS(void, js_wave_out_close, (), { XmasWaveOut.close(); });
// clang-format on

bool web_open(WaveOut& out, const WaveFormat& format) {
  if (device_record != nullptr || format.block_align > MAX_FRAME_BYTES) return false;
  if (format.channel_count != 1 && format.channel_count != 2) return false;
  pull_byte_count = PULL_FRAMES * format.block_align;
  if (js_wave_out_open(static_cast<int>(format.frames_per_second), format.channel_count,
                       static_cast<int>(pull_byte_count)) == 0)
    return false;
  device_record = &out;
  out.backend_device = 1;
  return true;
}

// One thread only: the pulls run on it between the owner's calls, never inside them, so the
// record needs no lock.
bool web_start_loop(WaveOut& out) {
  out.read_offset = 0;
  out.position_bytes.store(0, std::memory_order_relaxed);
  played_bytes = 0;
  out.playing = true;
  js_wave_out_set_paused(0);
  return true;
}

uint32_t web_position(const WaveOut&) { return played_bytes; }

void web_reset(WaveOut& out) {
  js_wave_out_set_paused(1);
  out.playing = false;
  out.read_offset = 0;
  out.position_bytes.store(0, std::memory_order_relaxed);
  played_bytes = 0;
}

void web_close(WaveOut&) {
  js_wave_out_close();
  device_record = nullptr;
}

constexpr WaveOutBackend WEB_WAVE_OUT = {
    .name = "web",
    .open = web_open,
    .start_loop = web_start_loop,
    .position = web_position,
    .reset = web_reset,
    .close = web_close,
};

}  // namespace

const WaveOutBackend& web_wave_out() { return WEB_WAVE_OUT; }

}  // namespace platform

// The next block of the loop (silence while the device is not playing), or null once the device is
// closed. The bytes returned stay valid until the next pull.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* xmas_wave_out_pull() {
  using namespace platform;
  WaveOut* out = device_record;
  if (out == nullptr) return nullptr;
  wave_out_fill(*out, pulled, pull_byte_count);
  return pulled;
}

// The node has played one more pulled block of the current loop. The listener may close the device.
extern "C" EMSCRIPTEN_KEEPALIVE void xmas_wave_out_played() {
  using namespace platform;
  WaveOut* out = device_record;
  if (out == nullptr || !out->playing) return;
  played_bytes += pull_byte_count;
  if (out->listener != nullptr) out->listener(out->listener_argument);
}
