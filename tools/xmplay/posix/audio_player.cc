// Loading the audio module with dlopen, from beside the executable (a build
// tree) or from the library folder of the installation.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "tools/xmplay/audio_player.h"

#ifndef XMPLAY_AUDIO_MODULE
#define XMPLAY_AUDIO_MODULE "xmplay-audio.so"
#endif
#ifndef XMPLAY_AUDIO_MODULE_FROM_BIN
// Taken from the executable's folder: a program in /usr/bin looks for
// /usr/bin/../lib/xmplay/xmplay-audio.so.
#define XMPLAY_AUDIO_MODULE_FROM_BIN "../lib/xmplay"
#endif

namespace xmplay {

namespace {

std::string executable_folder() {
  char path[PATH_MAX];
  // readlink writes no terminating zero, so the string below is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string text(path, static_cast<size_t>(n));
  size_t slash = text.find_last_of('/');
  return slash == std::string::npos ? "." : text.substr(0, slash);
}

}  // namespace

const AudioPlayer* load_audio_player(std::string* why) {
  // Set only on success: later calls return the same player, while after a failure the next call
  // searches again.
  static const AudioPlayer* loaded = nullptr;
  if (loaded) return loaded;
  std::string folder = executable_folder();
  std::string tried;
  // Only a missing file leads on to the next candidate; one that exists but cannot be loaded or
  // does not match ends the search with its own message.
  for (const std::string& candidate : {folder + "/" + XMPLAY_AUDIO_MODULE,
                                       folder + "/" + XMPLAY_AUDIO_MODULE_FROM_BIN + "/" + XMPLAY_AUDIO_MODULE}) {
    if (access(candidate.c_str(), F_OK) != 0) {
      tried = candidate;
      continue;
    }
    void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      *why = std::string("cannot load the audio module: ") + dlerror();
      return nullptr;
    }
    auto entry = reinterpret_cast<AudioPlayerEntry>(dlsym(module, AUDIO_PLAYER_ENTRY));
    const AudioPlayer* player = entry ? entry() : nullptr;
    // Checked before the player is handed out, so no caller goes through a table with a different
    // layout.
    if (!player || player->interface != AUDIO_PLAYER_INTERFACE) {
      *why = "the audio module " + candidate + " belongs to another version of xmplay";
      return nullptr;
    }
    return loaded = player;
  }
  *why = "cannot find the audio module (" + tried + ")";
  return nullptr;
}

// Descriptor 2 belongs to the whole process, so whatever any thread writes to it during the call
// is lost too. The player's result is passed on; play_one takes null as failure.
void* play_quietly(const AudioPlayer& player, const void* source, uint32_t size, uint32_t flags,
                   uint32_t start_order, uint64_t end_frame) {
  std::fflush(stderr);
  int saved = dup(STDERR_FILENO);
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Without a saved copy stderr could not be restored, so if either descriptor is lacking the call
  // runs with its messages visible.
  if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  void* result = player.play_from_order(source, size, flags, start_order, end_frame);
  if (saved >= 0 && null >= 0) dup2(saved, STDERR_FILENO);
  if (null >= 0) close(null);
  if (saved >= 0) close(saved);
  return result;
}

}  // namespace xmplay
