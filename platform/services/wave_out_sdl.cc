// SDL2 back end of the wave output.
#include <SDL.h>

#include "platform/services/wave_out_backend.h"

namespace platform {

namespace {

// Frames per callback: small against a 1,024-frame block, so the position
// moves in steps well below the 5 ms at which a streamer would poll it.
constexpr Uint16 CALLBACK_FRAMES = 256;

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

void sdl_lock(WaveOut& out) { SDL_LockAudioDevice(out.backend_device); }
void sdl_unlock(WaveOut& out) { SDL_UnlockAudioDevice(out.backend_device); }
void sdl_set_paused(WaveOut& out, bool paused) {
  SDL_PauseAudioDevice(out.backend_device, paused ? 1 : 0);
}

void sdl_close(WaveOut& out) {
  SDL_CloseAudioDevice(out.backend_device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

const WaveOutBackend SDL_WAVE_OUT = {sdl_open, sdl_lock, sdl_unlock, sdl_set_paused, sdl_close};

}  // namespace platform
