// Windows back end of the wave output: waveOut plays the caller's buffer itself through one looping header.
// Ours first: mmsystem.h then defines WAVE_FORMAT_PCM as a macro.
#include "platform/services/wave_out/backend.h"

#include <windows.h>
#include <mmsystem.h>

#include <new>

namespace platform {

namespace {

// Plays a caller-owned PCM buffer over and over through a single waveOut header and reports the
// playback position in bytes. The device handle is kept in out.backend_device, and a DeviceState
// is built in place inside out.backend_state, so the back end allocates no memory of its own. The
// other operations need a successful open first. Starting the loop prepares and queues the header,
// reset takes it back from the driver, and close comes last because waveOutClose fails while a
// buffer is still queued.
struct DeviceState {
  WAVEHDR header;
  uint32_t frame_bytes;
  bool prepared;
};
static_assert(sizeof(DeviceState) <= sizeof(WaveOut::backend_state));
static_assert(alignof(DeviceState) <= alignof(WaveOut));

HWAVEOUT device_of(const WaveOut& out) { return reinterpret_cast<HWAVEOUT>(out.backend_device); }

// std::launder is needed because the storage is declared as raw bytes while the object in it was
// made by placement new in win32_open.
DeviceState& state_of(WaveOut& out) { return *std::launder(reinterpret_cast<DeviceState*>(out.backend_state)); }

bool win32_open(WaveOut& out, const WaveFormat& format) {
  WAVEFORMATEX wfx{};
  wfx.wFormatTag = format.format_tag;
  wfx.nChannels = format.channel_count;
  wfx.nSamplesPerSec = format.frames_per_second;
  wfx.nAvgBytesPerSec = format.bytes_per_second;
  wfx.nBlockAlign = format.block_align;
  wfx.wBitsPerSample = format.bits_per_sample;
  wfx.cbSize = 0;
  HWAVEOUT device = nullptr;
  if (waveOutOpen(&device, WAVE_MAPPER, &wfx, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR || !device) return false;
  new (out.backend_state) DeviceState{};
  state_of(out).frame_bytes = format.block_align;
  out.backend_device = reinterpret_cast<uintptr_t>(device);
  return true;
}

bool win32_start_loop(WaveOut& out) {
  DeviceState& state = state_of(out);
  state.header = WAVEHDR{};
  // The cast only satisfies the non-const lpData field; output reads the buffer. The driver plays
  // this very memory, so it must stay valid until win32_reset.
  state.header.lpData = reinterpret_cast<LPSTR>(const_cast<uint8_t*>(out.loop_buffer));
  state.header.dwBufferLength = out.loop_byte_count;
  // Both flags on one header make this block the whole loop.
  state.header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  state.header.dwLoops = 0xFFFFFFFFu;  // as good as endless: 16 months of a 64 KB loop at 48 kHz
  if (waveOutPrepareHeader(device_of(out), &state.header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) return false;
  state.prepared = true;
  if (waveOutWrite(device_of(out), &state.header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
    waveOutUnprepareHeader(device_of(out), &state.header, sizeof(WAVEHDR));
    state.prepared = false;
    return false;
  }
  out.playing = true;
  return true;
}

uint32_t win32_position(const WaveOut& out) {
  if (!out.playing) return 0;
  MMTIME time{};
  time.wType = TIME_BYTES;
  if (waveOutGetPosition(device_of(out), &time, sizeof(MMTIME)) != MMSYSERR_NOERROR) return 0;
  // A driver may answer in another unit than the one asked for. Samples are turned into bytes:
  // 1,000 samples of 4-byte frames give 4,000.
  if (time.wType == TIME_SAMPLES) return time.u.sample * state_of(const_cast<WaveOut&>(out)).frame_bytes;
  return time.wType == TIME_BYTES ? time.u.cb : 0;
}

void win32_reset(WaveOut& out) {
  DeviceState& state = state_of(out);
  // The reset comes first: a header still in the driver's queue cannot be unprepared.
  waveOutReset(device_of(out));
  if (state.prepared) {
    waveOutUnprepareHeader(device_of(out), &state.header, sizeof(WAVEHDR));
    state.prepared = false;
  }
  out.playing = false;
}

void win32_close(WaveOut& out) { waveOutClose(device_of(out)); }

constexpr WaveOutBackend WIN32_WAVE_OUT = {
    .name = "win32",
    .open = win32_open,
    .start_loop = win32_start_loop,
    .position = win32_position,
    .reset = win32_reset,
    .close = win32_close,
};

}  // namespace

const WaveOutBackend& win32_wave_out() { return WIN32_WAVE_OUT; }

}  // namespace platform
