// The module xmplay loads to play through the sound card: the player's
// real-time calls and SDL's reason for a device that does not open.
#include <SDL.h>

#include "tools/xmplay/audio_player.h"
#include "tools/xmplay/audio_player_calls.h"

namespace {

const char* sdl_reason() { return SDL_GetError(); }

const xmplay::AudioPlayer TABLE = xmplay::audio_player_calls(sdl_reason);

}  // namespace

extern "C" __attribute__((visibility("default"))) const xmplay::AudioPlayer* xmplay_audio_player() { return &TABLE; }
