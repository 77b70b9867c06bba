// Private heaps on HeapCreate, HeapAlloc(HEAP_ZERO_MEMORY) and HeapDestroy.
#include <windows.h>

#include "platform/services/heap/backend.h"

namespace platform {

// The record lives in its own heap, so that HeapDestroy releases it with the blocks.
struct Heap {
  HANDLE system_heap;
  // Sum of the requested sizes, raised only after an allocation succeeds; it never passes
  // limit_bytes.
  size_t used_bytes;
  size_t limit_bytes;
};

namespace {

Heap* win32_heap_create(size_t limit_bytes) {
  HANDLE system_heap = HeapCreate(0, 0, 0);  // growable
  if (!system_heap) return nullptr;
  auto* heap = static_cast<Heap*>(HeapAlloc(system_heap, HEAP_ZERO_MEMORY, sizeof(Heap)));
  if (!heap) {
    HeapDestroy(system_heap);
    return nullptr;
  }
  *heap = Heap{system_heap, 0, limit_bytes};
  return heap;
}

void* win32_heap_alloc(Heap* heap, size_t byte_count) {
  if (!heap) return nullptr;
  // Subtracting cannot wrap, since used_bytes stays within the limit, whereas adding a huge
  // byte_count to used_bytes could. With a limit of 100 and 60 used, 40 passes and 41 is refused.
  if (byte_count > heap->limit_bytes - heap->used_bytes) return nullptr;
  void* block = HeapAlloc(heap->system_heap, HEAP_ZERO_MEMORY, byte_count);
  if (!block) return nullptr;
  heap->used_bytes += byte_count;
  return block;
}

void win32_heap_destroy(Heap* heap) {
  // The handle is read out of the record before the call, which frees the record too, so the Heap
  // pointer is dead afterwards.
  if (heap) HeapDestroy(heap->system_heap);
}

size_t win32_heap_bytes_used(const Heap* heap) { return heap ? heap->used_bytes : 0; }

constexpr HeapBackend WIN32_HEAP = {
    .name = "win32",
    .create = win32_heap_create,
    .alloc = win32_heap_alloc,
    .destroy = win32_heap_destroy,
    .bytes_used = win32_heap_bytes_used,
};

}  // namespace

const HeapBackend& win32_heap() { return WIN32_HEAP; }

}  // namespace platform
