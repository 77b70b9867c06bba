// The contract between the wave-output core and a sound back end, chosen at build time.
#pragma once

#include "platform/services/wave_out.h"

namespace platform {

// The core has checked the arguments before it calls a back end. Two kinds fit:
// a pulling back end (SDL2) calls wave_out_fill from its own audio thread and
// keeps position_bytes; a device that plays the buffer itself (waveOut) reports
// its own position.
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

// The back end of this build (SDL2 on Linux, waveOut on Windows, Web Audio in the browser).
const WaveOutBackend& wave_out_backend();

}  // namespace platform
