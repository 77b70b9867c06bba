// The contract between the wave-output core and a sound back end: a few operations.
#pragma once

#include "platform/services/wave_out.h"

namespace platform {

// A back end opens a device that calls wave_out_fill for the record from its
// own audio thread, holding the lock that lock/unlock take.
struct WaveOutBackend {
  // Opens a device for the format, initially paused; stores its handle (non-zero)
  // in out.backend_device. False when no device can be opened.
  bool (*open)(WaveOut& out, const WaveFormat& format);
  void (*lock)(WaveOut& out);
  void (*unlock)(WaveOut& out);
  void (*set_paused)(WaveOut& out, bool paused);
  void (*close)(WaveOut& out);
};

// SDL2 audio; SDL's own drivers ("dummy", "disk") serve headless runs.
extern const WaveOutBackend SDL_WAVE_OUT;

}  // namespace platform
