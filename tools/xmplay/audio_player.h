// The real-time player as xmplay reaches it: a table of the player's calls,
// filled by a module of its own that is loaded only for playing, so that the
// other commands never load the audio libraries.
#pragma once

#include <stdint.h>

#include <string>

#include "xmplayer.h"

namespace xmplay {

// Raised whenever the table changes, so that a stale module is refused.
constexpr uint32_t AUDIO_PLAYER_INTERFACE = 5;

extern "C" {
struct AudioPlayer {
  uint32_t interface;  // AUDIO_PLAYER_INTERFACE
  void* (*play)(const void* source, uint32_t size, uint32_t flags);
  void (*stop)();
  void (*pause)();
  void (*resume)();
  void (*set_volume)(uint32_t step);
  void (*jump_to_order)(uint32_t position);
  uint32_t (*levels)();
  uint32_t (*row_order)();
  uint32_t (*elapsed_ms)();
  const char* (*last_error)();
  const char* (*device_error)();  // the audio library's own reason, or ""
  void (*seek_ms)(uint32_t position_ms);
  void* (*play_to)(const void* source, uint32_t size, uint32_t flags, uint64_t end_frame);
  void (*position)(PlayerPosition* position);
  int (*set_rate)(uint32_t frames_per_second);
  void (*set_muted_channels)(uint64_t channel_mask);
  void* (*play_from_order)(const void* source, uint32_t size, uint32_t flags, uint32_t start_order,
                           uint64_t end_frame);
};

// The one symbol of the module.
typedef const AudioPlayer* (*AudioPlayerEntry)();
}

constexpr const char AUDIO_PLAYER_ENTRY[] = "xmplay_audio_player";

// Loads the module once; null with *why set when it cannot be loaded.
const AudioPlayer* load_audio_player(std::string* why);

// player.play with the audio libraries' own complaints on standard error
// kept quiet: what matters of them comes back through device_error.
// Starts at row 0 of start_order and ends where the song's position
// reaches end_frame (UINT64_MAX: never).
void* play_quietly(const AudioPlayer& player, const void* source, uint32_t size, uint32_t flags,
                   uint32_t start_order, uint64_t end_frame);

}  // namespace xmplay
