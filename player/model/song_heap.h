// song_alloc: zero-filled blocks from the song's private heap.
#pragma once

#include <cstddef>

#include "platform/services/heap.h"

namespace xm {

// A zero-filled block that lives until the heap is destroyed; null when the
// heap cannot supply it (which ends a load).
void* song_alloc(platform::Heap* song_heap, size_t byte_count);

}  // namespace xm
