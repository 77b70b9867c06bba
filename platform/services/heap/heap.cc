// The calls of heap.h, on this build's heap back end.
#include "platform/services/heap/backend.h"

namespace platform {

Heap* heap_create(size_t limit_bytes) { return default_heap_backend().create(limit_bytes); }
void* heap_alloc(Heap* heap, size_t byte_count) { return default_heap_backend().alloc(heap, byte_count); }
void heap_destroy(Heap* heap) { default_heap_backend().destroy(heap); }
size_t heap_bytes_used(const Heap* heap) { return default_heap_backend().bytes_used(heap); }

}  // namespace platform
