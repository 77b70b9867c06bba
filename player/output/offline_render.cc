// The offline renderer over render_block.
#include "player/output/offline_render.h"

#include <cstring>

#include "player/source/source.h"

namespace xm {

// Loads a song into a caller's Player and renders it block by block without a device. Opening
// closes what the player held, creates a new heap, loads into it and then sets the playback state;
// a failed load closes the player again, which destroys the heap. Rendering passes straight to
// render_block.
bool offline_open(Player& p, const void* source, uint32_t size, uint32_t flags, LoadError* why) {
  offline_close(p);
  p.song_heap = platform::heap_create();
  if (!p.song_heap) {
    if (why) *why = LoadError{LOAD_OUT_OF_MEMORY, "the song heap cannot be created", ""};
    return false;
  }
  SongSource src;  // needed only while loading
  source_prepare(src, source, size, flags);
  uint32_t loaded = song_load(p.module, p.song_title, src, p.song_heap, why);
  source_close(src);
  if (!loaded) {
    offline_close(p);
    return false;
  }
  offline_start(p, flags);
  return true;
}

void offline_start(Player& p, uint32_t flags) {
  reset_output(p);
  p.no_loop = (flags & FLAG_NO_LOOP) ? 1 : 0;
  p.paused.store((flags & FLAG_START_PAUSED) ? 1 : 0, std::memory_order_relaxed);
  // A volume of 0 counts as not set and becomes unity; any other value set before the start is
  // kept.
  if (p.master_volume.load(std::memory_order_relaxed) == 0) {
    p.master_volume.store(UNITY_VOLUME, std::memory_order_relaxed);
  }
  p.exit_flag.store(0, std::memory_order_relaxed);
}

BlockResult offline_render(Player& p, OutputBlock& frames) { return render_block(p, frames); }

void offline_close(Player& p) {
  platform::heap_destroy(p.song_heap);
  p.song_heap = nullptr;
  std::memset(p.song_title, 0, 4);
  reset_output(p);
}

}  // namespace xm
