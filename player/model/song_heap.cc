// song_alloc over the platform heap.
#include "player/model/song_heap.h"

namespace xm {

void* song_alloc(platform::Heap* song_heap, size_t byte_count) {
  return platform::heap_alloc(song_heap, byte_count);
}

}  // namespace xm
