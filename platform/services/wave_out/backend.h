// The contract between the wave-output core and a sound back end: the build's own, or one chosen at run time.
#pragma once

#include "platform/services/wave_out.h"

namespace platform {

// The core has checked the arguments before it calls a back end. Two kinds fit:
// a pulling back end (SDL2, the web, the null device) calls wave_out_fill from
// its own audio thread or callback and keeps position_bytes; a device that plays
// the buffer itself (waveOut) reports its own position.
struct WaveOutBackend {
  const char* name;
  // Opens a device for the format, nothing playing yet; stores its handle
  // (non-zero) in out.backend_device. False when no device can be opened.
  bool (*open)(WaveOut& out, const WaveFormat& format);
  // Starts looping out.loop_buffer[0 .. loop_byte_count) from its first byte.
  bool (*start_loop)(WaveOut& out);
  // Bytes played since the loop started; wraps at 2^32.
  uint32_t (*position)(const WaveOut& out);
  // Stops at once, dropping what is queued; the next start begins anew.
  void (*reset)(WaveOut& out);
  void (*close)(WaveOut& out);
};

// The back ends, each in its folder: SDL2 (Linux), waveOut (Windows), Web Audio (the browser), and
// the null device, built everywhere, which plays at the device's pace without a device.
const WaveOutBackend& sdl2_wave_out();
const WaveOutBackend& win32_wave_out();
const WaveOutBackend& web_wave_out();
const WaveOutBackend& null_wave_out();

// The back end of this build's platform (platform/backends.cmake chooses it).
const WaveOutBackend& default_wave_out_backend();

// Chooses the back end that the next wave_out_open uses (the default one unless changed): tests and
// runs without a sound device choose the null one. An open record keeps the back end it opened with.
void select_wave_out_backend(const WaveOutBackend& backend);

}  // namespace platform
