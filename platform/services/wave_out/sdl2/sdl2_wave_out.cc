// SDL2 back end of the wave output: SDL's audio thread pulls the loop through wave_out_fill.
#include <SDL.h>

#include "platform/services/wave_out/backend.h"

namespace platform {

namespace {

// Frames per callback: one block, so SDL's audio thread wakes once per block
// rather than four times. The position then moves a block at a time, which
// is all a streamer that refills whole blocks needs; the 15 blocks rendered
// ahead leave it more than enough time.
constexpr Uint16 CALLBACK_FRAMES = 1024;

SDL_AudioDeviceID device_of(const WaveOut& out) { return static_cast<SDL_AudioDeviceID>(out.backend_device); }

void SDLCALL audio_callback(void* userdata, Uint8* stream, int len) {
  wave_out_fill(*static_cast<WaveOut*>(userdata), stream, static_cast<uint32_t>(len));
}

bool sdl_open(WaveOut& out, const WaveFormat& format) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(format.frames_per_second);
  want.format = AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(format.channel_count);
  want.samples = CALLBACK_FRAMES;
  want.callback = audio_callback;
  want.userdata = &out;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware wants.
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  out.backend_device = id;
  return true;
}

bool sdl_start_loop(WaveOut& out) {
  SDL_LockAudioDevice(device_of(out));
  out.read_offset = 0;
  out.position_bytes.store(0, std::memory_order_relaxed);
  out.playing = true;
  SDL_UnlockAudioDevice(device_of(out));
  SDL_PauseAudioDevice(device_of(out), 0);
  return true;
}

uint32_t sdl_position(const WaveOut& out) { return out.position_bytes.load(std::memory_order_acquire); }

void sdl_reset(WaveOut& out) {
  SDL_PauseAudioDevice(device_of(out), 1);
  SDL_LockAudioDevice(device_of(out));
  out.playing = false;
  out.read_offset = 0;
  out.position_bytes.store(0, std::memory_order_relaxed);
  SDL_UnlockAudioDevice(device_of(out));
}

void sdl_close(WaveOut& out) {
  SDL_CloseAudioDevice(device_of(out));
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

constexpr WaveOutBackend SDL2_WAVE_OUT = {
    .name = "sdl2",
    .open = sdl_open,
    .start_loop = sdl_start_loop,
    .position = sdl_position,
    .reset = sdl_reset,
    .close = sdl_close,
};

}  // namespace

const WaveOutBackend& sdl2_wave_out() { return SDL2_WAVE_OUT; }

}  // namespace platform
